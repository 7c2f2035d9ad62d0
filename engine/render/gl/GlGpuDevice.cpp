/*
 * Runs compute kernels and procedural indirect draws on OpenGL. Programs are compiled on first use
 * and cached by their source text, and Apply loads a caller's uniforms and storage buffers into
 * one before each dispatch or draw. DrawProceduralIndirect only queues a request; DrawQueued and
 * DrawQueuedShadows walk the queue through Draw, which leaves it intact, so several cameras and a
 * shadow pass can draw the same entries.
 */
#include "engine/render/gl/GlGpuDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>

#include "engine/render/gl/GlProgram.h"

namespace engine::gl {

namespace {

// An append buffer keeps its counter in a 16-byte header ahead of the elements, so a kernel appends
// with one atomic on the same binding.
constexpr size_t kAppendHeaderBytes = 16;

// Shares the device's alive flag, which the device's destructor sets to false. A buffer released
// after that skips the OpenGL delete.
class GlComputeBuffer : public ComputeBuffer {
public:
    GlComputeBuffer(int count, int stride, ComputeBufferType type, std::shared_ptr<bool> alive)
        : ComputeBuffer(count, stride, type), alive_(std::move(alive)) {
        glCreateBuffers(1, &name_);
        // Null data reserves the storage but leaves its contents undefined until something writes
        // them.
        glNamedBufferData(name_, static_cast<GLsizeiptr>(bytes()), nullptr, GL_DYNAMIC_DRAW);
    }
    ~GlComputeBuffer() override {
        if (alive_ && *alive_) glDeleteBuffers(1, &name_);
    }
    size_t header() const { return type() == ComputeBufferType::Append ? kAppendHeaderBytes : 0; }
    size_t bytes() const { return header() + static_cast<size_t>(count()) * static_cast<size_t>(stride()); }
    // Writes from the first element on, after any header, and cuts longer input to fit. An append
    // buffer of 10 elements of 12 bytes holds 136 bytes, of which at most 120 are written, at
    // offset 16.
    void SetData(const void* data, size_t length) override {
        const size_t n = std::min(length, bytes() - header());
        if (n > 0)
            glNamedBufferSubData(name_, static_cast<GLintptr>(header()), static_cast<GLsizeiptr>(n), data);
    }
    // The counter is the first four bytes of the header. Other buffer types have no header, so for
    // them the call does nothing rather than overwrite an element.
    void SetCounterValue(uint32_t value) override {
        if (type() == ComputeBufferType::Append) glNamedBufferSubData(name_, 0, sizeof value, &value);
    }
    unsigned name() const { return name_; }

private:
    std::shared_ptr<bool> alive_;
    unsigned name_ = 0;
};

// Returns 0 on failure, with the driver's compile or link log in error.
unsigned CompileCompute(const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    char log[1024] = {};
    if (!ok) {
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    // The shader is still attached, so this only marks it; OpenGL frees it together with the
    // program.
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

// A limit of 0 keeps the driver's own, and a positive one can only lower it. A limit of 1000 under
// a larger driver limit leaves 984 bytes for elements.
GlGpuDevice::GlGpuDevice(size_t storageLimitBytes) {
    GLint64 driverLimit = 0;
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &driverLimit);
    maxStorageBytes_ = static_cast<size_t>(std::max<GLint64>(driverLimit, 0));
    if (storageLimitBytes > 0) maxStorageBytes_ = std::min(maxStorageBytes_, storageLimitBytes);
    // What callers size against is the element payload: an append buffer's header comes on top.
    maxStorageBytes_ = maxStorageBytes_ > kAppendHeaderBytes ? maxStorageBytes_ - kAppendHeaderBytes : 0;
    // A core profile refuses to draw without a bound vertex array, even when the vertex shader
    // reads no attributes.
    glCreateVertexArrays(1, &emptyVertexArray_);
}

GlGpuDevice::~GlGpuDevice() {
    *alive_ = false;
    // Entries of 0, left by failed compiles, are harmless here because glDeleteProgram ignores 0.
    for (auto& [source, program] : computePrograms_) glDeleteProgram(program);
    for (auto& [vertex, byFragment] : drawPrograms_)
        for (auto& [fragment, program] : byFragment) glDeleteProgram(program);
    glDeleteVertexArrays(1, &emptyVertexArray_);
}

std::shared_ptr<ComputeBuffer> GlGpuDevice::CreateBuffer(int count, int stride, ComputeBufferType type) {
    // Negative values must be ruled out before the casts below, which would turn them into huge
    // sizes.
    if (count <= 0 || stride <= 0) return nullptr;
    if (static_cast<size_t>(count) * static_cast<size_t>(stride) > maxStorageBytes_) return nullptr;
    return std::make_shared<GlComputeBuffer>(count, stride, type, alive_);
}

unsigned GlGpuDevice::ComputeProgramFor(const std::string& source) {
    if (auto it = computePrograms_.find(source); it != computePrograms_.end()) return it->second;
    std::string error;
    const unsigned program = CompileCompute(source, error);
    if (!program) std::fprintf(stderr, "compute program: %s\n", error.c_str());
    // A failure is cached as 0 too, so a broken source prints its error once instead of at every
    // dispatch.
    computePrograms_.emplace(source, program);
    return program;
}

unsigned GlGpuDevice::ProgramFor(const std::string& vertexSource, const std::string& fragmentSource) {
    // Looked up by both sources in turn, so a frame's draws build no key.
    auto& byFragment = drawPrograms_[vertexSource];
    if (auto it = byFragment.find(fragmentSource); it != byFragment.end()) return it->second;
    std::string error;
    const unsigned program = CompileProgram(vertexSource.c_str(), fragmentSource.c_str(), error);
    if (!program) std::fprintf(stderr, "procedural program: %s\n", error.c_str());
    // As with compute programs, a failed pair stays cached as 0, and Draw skips it.
    byFragment.emplace(fragmentSource, program);
    return program;
}

// Compiles the program if needed. The result is 0 when that fails, so check it before dividing by
// it.
uint32_t GlGpuDevice::ThreadGroupSizeX(const ComputeShader& shader) {
    const unsigned program = ComputeProgramFor(shader.source);
    if (!program) return 0;
    GLint size[3] = {};
    glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, size);
    return static_cast<uint32_t>(size[0]);
}

// Uniform values live in the program and survive between uses. When the user changes, they are
// zeroed first; the same user coming back keeps what it set earlier, and only its current values
// are written again.
void GlGpuDevice::Apply(unsigned program, const ShaderProperties& properties) {
    // Held weakly: once the last user is gone, lock gives null, so a new one at a reused address
    // is not mistaken for it.
    std::weak_ptr<char>& last = lastUser_[program];
    if (last.lock() != properties.user()) {
        // A new user sees no value it did not set itself.
        last = properties.user();
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        static constexpr float kZeros[16 * 32] = {};
        static constexpr GLint kIntZeros[32] = {};
        for (GLint i = 0; i < count; ++i) {
            char name[128];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            const GLint location = glGetUniformLocation(program, name);
            // The zero tables hold 32 elements of the largest type, a 16-float matrix; a longer
            // array would read past them.
            size = std::min(size, 32);
            // Uniforms that belong to a block have no location of their own.
            if (location < 0) continue;
            if (type == GL_FLOAT)
                glProgramUniform1fv(program, location, size, kZeros);
            else if (type == GL_FLOAT_VEC4)
                glProgramUniform4fv(program, location, size, kZeros);
            else if (type == GL_FLOAT_MAT4)
                glProgramUniformMatrix4fv(program, location, size, GL_FALSE, kZeros);
            else if (type == GL_INT)
                glProgramUniform1iv(program, location, size, kIntZeros);
        }
    }
    for (const ShaderProperties::Value& value : properties.values()) {
        const GLint location = glGetUniformLocation(program, value.name.c_str());
        // The program may not declare this property, or the driver may have dropped it as unused.
        if (location < 0) continue;
        switch (value.kind) {
            case ShaderProperties::Kind::Float:
                glProgramUniform1f(program, location, value.f);
                break;
            case ShaderProperties::Kind::Int:
                glProgramUniform1i(program, location, value.i);
                break;
            case ShaderProperties::Kind::Vector:
                glProgramUniform4f(program, location, value.v.x, value.v.y, value.v.z, value.v.w);
                break;
            case ShaderProperties::Kind::VectorArray:
                // An empty array has no first element whose address could be passed.
                if (!value.array.empty())
                    glProgramUniform4fv(program, location, static_cast<GLsizei>(value.array.size()),
                                        &value.array[0].x);
                break;
            case ShaderProperties::Kind::Matrix:
                glProgramUniformMatrix4fv(program, location, 1, GL_FALSE, value.m.m);
                break;
        }
    }
    // Binding points go only to buffers the program really uses: if the second of three is
    // skipped, the others get 0 and 1.
    GLuint binding = 0;
    for (const auto& [name, buffer] : properties.buffers()) {
        const GLuint block = glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, name.c_str());
        if (block == GL_INVALID_INDEX || !buffer) continue;
        glShaderStorageBlockBinding(program, block, binding);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding,
                         static_cast<const GlComputeBuffer&>(*buffer).name());
        ++binding;
    }
}

void GlGpuDevice::Dispatch(const ComputeShader& shader, int kernel, int groupsX, int groupsY, int groupsZ) {
    const unsigned program = ComputeProgramFor(shader.source);
    // A source has a single entry point, so 0 is the only valid kernel.
    if (!program || kernel != 0 || groupsX <= 0 || groupsY <= 0 || groupsZ <= 0) return;
    glUseProgram(program);
    Apply(program, shader.properties);
    glDispatchCompute(static_cast<GLuint>(groupsX), static_cast<GLuint>(groupsY),
                      static_cast<GLuint>(groupsZ));
    // Makes the kernel's writes visible to later shader reads and to indirect draws that take
    // their arguments from a buffer; without it they could use old data.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
}

// The material is queued by address, so it must stay alive and in place until the last pass over
// the queue. Changes made to it before then show in the draw.
void GlGpuDevice::DrawProceduralIndirect(const ProceduralMaterial& material, const Bounds& bounds,
                                         const std::shared_ptr<ComputeBuffer>& arguments,
                                         ShadowCastingMode castShadows, bool, int layer) {
    if (!arguments || arguments->type() != ComputeBufferType::IndirectArguments) return;
    queued_.push_back({&material, bounds, arguments, castShadows, layer});
}

int GlGpuDevice::DrawQueued(const Matrix4x4& viewProjection, uint32_t cullingMask) {
    return Draw(viewProjection, cullingMask, false);
}

int GlGpuDevice::DrawQueuedShadows(const Matrix4x4& lightViewProjection) {
    // The full mask lets objects on every layer cast shadows.
    return Draw(lightViewProjection, 0xFFFFFFFFu, true);
}

// Returns how many entries were drawn, leaving out those that were masked, culled or without a
// working program.
int GlGpuDevice::Draw(const Matrix4x4& viewProjection, uint32_t cullingMask, bool shadowPass) {
    if (queued_.empty()) return 0;
    const FrustumPlanes planes = CalculateFrustumPlanes(viewProjection);
    int draws = 0;
    for (const Queued& q : queued_) {
        // Layer n tests bit n. Masking with 31 keeps the shift within 32 bits, so layer 33 would
        // test bit 1.
        if ((cullingMask & (1u << (static_cast<unsigned>(q.layer) & 31u))) == 0) continue;
        // The shadow pass leaves out what casts no shadow, and the camera pass what is nothing but
        // a shadow.
        if (shadowPass ? q.castShadows == ShadowCastingMode::Off
                       : q.castShadows == ShadowCastingMode::ShadowsOnly)
            continue;
        if (!TestPlanesAABB(planes, q.bounds)) continue;
        const unsigned program = ProgramFor(q.material->vertexSource, q.material->fragmentSource);
        if (!program) continue;
        glUseProgram(program);
        Apply(program, q.material->properties);
        // Colours are read from the material after Apply, so they win over a property of the same
        // name.
        for (const std::string& colour : q.material->colorProperties) {
            const GLint location = glGetUniformLocation(program, colour.c_str());
            if (location < 0) continue;
            const Color c = q.material->material.GetColor(colour);
            glProgramUniform4f(program, location, c.r, c.g, c.b, c.a);
        }
        const GLint vp = glGetUniformLocation(program, "uViewProjection");
        if (vp >= 0) glProgramUniformMatrix4fv(program, vp, 1, GL_FALSE, viewProjection.m);
        glBindVertexArray(emptyVertexArray_);
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, static_cast<const GlComputeBuffer&>(*q.arguments).name());
        // With a buffer bound, null means offset 0: the GPU reads the vertex and instance counts
        // from the buffer's start, which is free because only append buffers carry a header.
        glDrawArraysIndirect(GL_TRIANGLES, nullptr);
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        ++draws;
    }
    return draws;
}

}  // namespace engine::gl
