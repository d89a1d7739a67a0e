#pragma once
// CEffectRenderQ: puts an effect (particles, other non-UI renderers, or an
// animated 2D character model) inside a UI panel: it collects the effect's
// transparent renderers (or the model's materials), gives their materials
// the render queue the panel assigns, and with soft clipping passes the
// panel's clip rectangle in world units to them as the vector "_Area2"
// (left, bottom, right, top).

#include <memory>
#include <string>
#include <vector>

#include "platform/Material.h"
#include "platform/Renderer.h"
#include "ui/UIPanel.h"

class CEffectRenderQ : public ui::IUIEffect {
public:
    // The first render queue of the UI.
    static constexpr int _nUIRenderQueueBegin = 2800;
    // The clip vector that clips nothing.
    static constexpr platform::Vector4 kOpenClip{-1000000.f, -1000000.f, 1000000.f, 1000000.f};

    bool m_bSoftClip = false;
    // Register the object as an effect child of the toolkit at start, and
    // unregister it at destruction.
    bool m_InitFromUI = false;
    // Change the shared materials (every user's) instead of this effect's copies.
    bool m_bUseShareMaterial = false;
    bool m_bLive2D = false;
    std::weak_ptr<platform::IMaterials> m_live2d;
    // A warning and a log line for every material whose queue changes.
    bool m_bDebugPrintSetLog = false;
    std::vector<std::weak_ptr<platform::Renderer>> rLisr;
    bool m_bIncludeChild = true;
    // The assigned queue; 0 = none.
    int m_NewRenderQ = 0;
    // The last clip vector sent; zero when none was.
    platform::Vector4 m_vLastClip;

    // Looks for the model's material source on the object or its active children.
    void SetLive2D();
    // Collects the renderers (unless a model was found), then applies the
    // assigned queue, if any.
    void BuildRender();
    // Gives the matching materials the assigned queue.
    void SetRenderQ();
    // The queue property: an equal value is ignored; 0 is only stored; any
    // other value drops destroyed renderers and applies it.
    void SetRenderQ(int value) override;

    ui::UIPanel* Panel() const;
    // Moves the effect to `panel` (none: out of every panel); with soft
    // clipping the clip opens wide until the next Clip.
    void SetPanel(ui::UIPanel* panel) override;

    // Sets "_Area2" on every material of the collected renderers.
    void SetClipVector(platform::Vector4 v);
    // Sends the panel's clip rectangle when it changed since the last one sent.
    void Clip();
    // The panel's clip rectangle in world units (left, bottom, right, top);
    // zero without a panel.
    platform::Vector4 CalcClipArea() const;
    // A material that exists and is transparent by its "RenderType" or "Queue" tag.
    static bool IsMatch(const platform::Material* material);
    // Does nothing: the copies are made on first use of a renderer's materials.
    void CacheNewMat() {}

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // One material's queue, with the debug line when it changes.
    void SetQueue(platform::Material& material, const char* form) const;

    std::weak_ptr<ui::UIPanel> m_Panel;
};
