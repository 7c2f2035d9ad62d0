/*
 * Keeps shader values and buffers in lists searched by name, and holds one GPU device per App in
 * an App slot. Setting a known name overwrites its entry, so each name occurs at most once per
 * list.
 */
#include "engine/render/GpuCompute.h"

#include "engine/App.h"

namespace engine {

namespace {
struct DeviceSlot {
    std::unique_ptr<GpuDevice> device;
};
}  // namespace

void ShaderProperties::SetBuffer(std::string_view name, std::shared_ptr<ComputeBuffer> buffer) {
    for (auto& [key, stored] : buffers_)
        if (key == name) {
            // Gives up this object's share of the buffer held before.
            stored = std::move(buffer);
            return;
        }
    buffers_.emplace_back(std::string(name), std::move(buffer));
}

const ShaderProperties::Value* ShaderProperties::Get(std::string_view name) const {
    for (const Value& value : values_)
        if (value.name == name) return &value;
    return nullptr;
}

ShaderProperties::Value& ShaderProperties::Find(std::string_view name, Kind kind) {
    for (Value& value : values_)
        if (value.name == name) {
            // Only the kind changes here; fields of the former kind keep their old contents, so
            // readers must go by kind.
            value.kind = kind;
            return value;
        }
    // Growing the list can move its entries, which ends the validity of pointers from Get.
    Value& added = values_.emplace_back();
    added.name = std::string(name);
    added.kind = kind;
    return added;
}

GpuDevice* GpuDevice::Of(App& app) {
    return app.Slot<DeviceSlot>().device.get();
}

void GpuDevice::Install(App& app, std::unique_ptr<GpuDevice> device) {
    app.Slot<DeviceSlot>().device = std::move(device);
}

}  // namespace engine
