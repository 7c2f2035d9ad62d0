#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "engine/physics/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace engine {

class App;

// How a GPU buffer is used: read or written by index, appended to through a counter that starts
// each frame at a value set by the CPU, or read by an indirect draw as its arguments.
enum class ComputeBufferType { Structured, Append, IndirectArguments };

// A buffer in GPU memory of count elements of stride bytes. Released with the object.
class ComputeBuffer {
public:
    ComputeBuffer(int count, int stride, ComputeBufferType type)
        : count_(count), stride_(stride), type_(type) {}
    virtual ~ComputeBuffer() = default;
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    int count() const { return count_; }
    int stride() const { return stride_; }
    ComputeBufferType type() const { return type_; }
    // Writes `bytes` from the start of the buffer (at most its size).
    virtual void SetData(const void* data, size_t bytes) = 0;
    // An append buffer's counter (the number of elements appended so far).
    virtual void SetCounterValue(uint32_t value) = 0;

private:
    int count_, stride_;
    ComputeBufferType type_;
};

// Named values a kernel or a procedural draw reads: floats, integers, vectors, vector arrays,
// matrices and buffers. Setting a name again replaces its value; the lists keep their capacity.
class ShaderProperties {
public:
    ShaderProperties() = default;
    // A copy is a user of its own: a device that shares one program between users starts each new
    // user from zeroed values instead of what the last one set.
    ShaderProperties(const ShaderProperties& other) : values_(other.values_), buffers_(other.buffers_) {}
    ShaderProperties& operator=(const ShaderProperties& other) {
        values_ = other.values_;
        buffers_ = other.buffers_;
        user_ = std::make_shared<char>();
        return *this;
    }
    const std::shared_ptr<char>& user() const { return user_; }

    enum class Kind { Float, Int, Vector, VectorArray, Matrix };
    struct Value {
        std::string name;
        Kind kind = Kind::Float;
        float f = 0;
        int i = 0;
        Vector4 v;
        std::vector<Vector4> array;
        Matrix4x4 m;
    };

    void SetFloat(std::string_view name, float value) { Find(name, Kind::Float).f = value; }
    void SetInt(std::string_view name, int value) { Find(name, Kind::Int).i = value; }
    void SetVector(std::string_view name, const Vector4& value) { Find(name, Kind::Vector).v = value; }
    void SetVectorArray(std::string_view name, const std::vector<Vector4>& values) {
        Find(name, Kind::VectorArray).array.assign(values.begin(), values.end());
    }
    void SetMatrix(std::string_view name, const Matrix4x4& value) { Find(name, Kind::Matrix).m = value; }
    void SetBuffer(std::string_view name, std::shared_ptr<ComputeBuffer> buffer);

    // The value set under the name, or null.
    const Value* Get(std::string_view name) const;
    const std::vector<Value>& values() const { return values_; }
    const std::vector<std::pair<std::string, std::shared_ptr<ComputeBuffer>>>& buffers() const {
        return buffers_;
    }

private:
    Value& Find(std::string_view name, Kind kind);
    std::vector<Value> values_;
    std::vector<std::pair<std::string, std::shared_ptr<ComputeBuffer>>> buffers_;
    std::shared_ptr<char> user_ = std::make_shared<char>();
};

// A compute program in GLSL source with its one kernel, "Main", and its own property values: copy
// it to give each user bindings of its own.
struct ComputeShader {
    static constexpr const char* kKernelName = "Main";
    std::string name;
    std::string source;
    ShaderProperties properties;

    // The kernel's index, or -1 when the program has no kernel of that name.
    int FindKernel(std::string_view kernel) const { return kernel == kKernelName ? 0 : -1; }
};

// What a procedural draw draws with: a vertex and a fragment program in GLSL source that build
// their triangles from buffers, the material's colours (uniforms of the same names) and properties.
struct ProceduralMaterial {
    std::string name;
    std::string vertexSource;
    std::string fragmentSource;
    Material material;
    // The material colours sent to the programs, each as a vec4 uniform of its name.
    std::vector<std::string> colorProperties;
    ShaderProperties properties;
};

// The App's GPU for compute work, when its back end has one (the GL renderer installs it).
class GpuDevice {
public:
    virtual ~GpuDevice() = default;

    // The App's device, or null when nothing is installed.
    static GpuDevice* Of(App& app);
    static void Install(App& app, std::unique_ptr<GpuDevice> device);

    // The most element bytes (count x stride) one buffer a kernel or program binds can hold.
    virtual size_t maxStorageBufferBytes() const = 0;
    // Null when the buffer does not fit the device.
    virtual std::shared_ptr<ComputeBuffer> CreateBuffer(int count, int stride, ComputeBufferType type) = 0;
    // The kernel's thread-group size in x; 0 when the program does not build.
    virtual uint32_t ThreadGroupSizeX(const ComputeShader& shader) = 0;
    virtual void Dispatch(const ComputeShader& shader, int kernel, int groupsX, int groupsY, int groupsZ) = 0;
    // Draws triangles whose vertex count the arguments buffer holds (five words: vertices per
    // instance, instances, first vertex, first instance, unused) in every camera of the next frame
    // that sees `bounds` and draws `layer`.
    virtual void DrawProceduralIndirect(const ProceduralMaterial& material, const Bounds& bounds,
                                        const std::shared_ptr<ComputeBuffer>& arguments,
                                        ShadowCastingMode castShadows, bool receiveShadows, int layer) = 0;
};

}  // namespace engine
