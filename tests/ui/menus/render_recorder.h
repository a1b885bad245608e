#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/video/render_backend.h"

namespace test {

// A back end with no device: the frame model collects batches as usual and nothing is ever drawn,
// so a test can read what a frame holds (each run of one state and one colour, in order) and
// where the state was saved and restored.
class CRenderRecorder final : public CRenderBackend {
public:
    struct SRun {
        uint32_t state;
        uint32_t colour;
        int first;  // vertex index
        int count;
    };
    // A save (+1) or restore (-1) before the vertex at that index.
    struct SMark {
        int vertex;
        int change;
    };

    bool Init(SDL_Window*) override {
        m_bStarted = true;
        return CreateScratchTextures();
    }
    void Release() override {
        ReleaseAllSlots();
        m_bStarted = false;
    }
    void Resize(int, int, bool) override {}
    void Present() override {}
    bool ReadPixels(int, int, int, int, uint8_t*) override { return false; }
    void SetScissorRect(int, int, int, int) override {}
    void SetViewportRect(int, int, int, int) override {}
    void SetTextureImage(int, int, int, int, const void*) override {}
    bool HasShaders() const override { return true; }
    bool HasFramebuffer() const override { return false; }

    // The frame's runs: batches split where the vertex colour changes.
    std::vector<SRun> Runs() const {
        std::vector<SRun> runs;
        for (int i = 0; i < BatchCount(); ++i) {
            const SRenderBatch& b = Batch(i);
            for (int v = b.first; v < b.first + b.count; ++v) {
                uint32_t colour;
                std::memcpy(&colour, m_pVertices[size_t(v)].color, 4);
                if (!runs.empty() && runs.back().state == b.state && runs.back().colour == colour &&
                    runs.back().first + runs.back().count == v)
                    ++runs.back().count;
                else
                    runs.push_back(SRun{b.state, colour, v, 1});
            }
        }
        return runs;
    }
    // Forgets the frame's batches and marks.
    void NewFrame() {
        ResetFrameState();
        m_marks.clear();
    }
    const std::vector<SMark>& Marks() const { return m_marks; }
    const SRenderVertex& Vertex(int i) const { return m_pVertices[size_t(i)]; }
    int ScratchSlot(int i) const { return Scratch(i).slot; }

protected:
    void OnPushState() override { m_marks.push_back(SMark{VertexCount(), +1}); }
    void OnPopState() override { m_marks.push_back(SMark{VertexCount(), -1}); }
    void DeviceScissorEnable(bool) override {}
    void DeviceBlendEnable(bool) override {}
    void DeviceBlendFunc(int, int) override {}
    void DeviceProgram(int, uint32_t) override {}
    void DeviceSelectionColor(uint32_t) override {}
    void DeviceTone(int) override {}
    void DeviceProjection(const SRenderProjection&) override {}
    void DeviceTexture(int, int, bool) override {}
    void DeviceDraw(int, int, int) override {}
    void DeviceClear() override {}
    void DeviceCreateTexture(int) override {}
    void DeviceDeleteTexture(int) override {}
    void DeviceUploadImage(int, int, int, const void*, bool) override {}
    void DeviceUploadSubImage(int, int, int, int, int, const void*, bool) override {}

private:
    std::vector<SMark> m_marks;
};

}  // namespace test
