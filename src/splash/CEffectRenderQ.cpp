/*
 * Keeps an effect's materials in step with the UI panel it belongs to, in draw order and in
 * clipping. Start looks for a 2D model, gathers transparent renderers if there is none, and
 * applies a queue already assigned; later changes arrive through SetRenderQ(int). LateUpdate sends
 * the panel's clip area when it has changed, and only in soft-clip mode. Renderers, model and
 * panel are held weakly, so they are locked and checked before use.
 */
#include "splash/CEffectRenderQ.h"

#include <algorithm>

#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"

namespace {
constexpr const char* kLive2DLine = "SetRenderQ: Live2D | {0} | {1} | {2} -> {3} ";
constexpr const char* kSharedLine = "SetRenderQ: NotLive2D | m_bUseShareMaterial = true | {0} | {1} | {2} -> {3}";
constexpr const char* kOwnLine = "SetRenderQ: NotLive2D | m_bUseShareMaterial = false | {0} | {1} | {2} -> {3} ";
constexpr const char* kClipVector = "_Area2";

// "root/child/object", the object's names from its root down.
std::string HierarchyPath(const platform::GameObject* object) {
    std::string path;
    for (const platform::GameObject* at = object; at; at = at->Parent()) {
        // Parents go in front as the walk climbs: "c", then "b/c", then "a/b/c".
        path = path.empty() ? at->Name() : at->Name() + "/" + path;
    }
    return path;
}

bool CollectsRenderer(const platform::Renderer& renderer) {
    // The first shared material is the main one, so this covers both.
    const auto& materials = renderer.sharedMaterials();
    return std::any_of(materials.begin(), materials.end(),
                       [](const auto& material) { return CEffectRenderQ::IsMatch(material.get()); });
}

std::vector<std::shared_ptr<platform::Renderer>> LiveRenderers(
    const std::vector<std::weak_ptr<platform::Renderer>>& renderers) {
    std::vector<std::shared_ptr<platform::Renderer>> live;
    for (const auto& entry : renderers) {
        // A renderer can be destroyed while someone still holds it, so a successful lock is not
        // enough. The returned shared pointers keep the rest alive through the caller's loop.
        if (auto renderer = entry.lock(); renderer && !renderer->IsDestroyed()) live.push_back(std::move(renderer));
    }
    return live;
}
}  // namespace

void CEffectRenderQ::Start() {
    SetLive2D();
    BuildRender();
    if (m_InitFromUI) ui::UIPanel::RegisterEffectChild(GetGameObject());
}

void CEffectRenderQ::LateUpdate() {
    const ui::UIPanel* panel = Panel();
    if (m_bSoftClip && panel && panel->hasClipping()) Clip();
}

void CEffectRenderQ::OnDestroy() {
    if (m_InitFromUI) ui::UIPanel::UnregisterEffectChild(GetGameObject());
    // Takes the effect off its panel before it goes, and with soft clipping also opens the clip on
    // its materials.
    SetPanel(nullptr);
}

void CEffectRenderQ::SetLive2D() {
    platform::IMaterials* model = GetGameObject()->GetComponentInChildren<platform::IMaterials>();
    if (!model) return;
    m_live2d = platform::WeakRef(model);
    m_bLive2D = true;
}

void CEffectRenderQ::BuildRender() {
    if (!m_bLive2D) {
        rLisr.clear();
        const platform::GameObject* object = GetGameObject();
        if (m_bIncludeChild) {
            for (platform::Renderer* renderer : object->GetComponentsInChildren<platform::Renderer>(true)) {
                if (CollectsRenderer(*renderer)) rLisr.push_back(platform::WeakRef(renderer));
            }
        }
        platform::Renderer* own = object->GetComponent<platform::Renderer>();
        if (own && IsMatch(own->sharedMaterial().get())) rLisr.push_back(platform::WeakRef(own));
    }
    // A queue assigned before the renderers were known is applied now.
    if (m_NewRenderQ != 0) SetRenderQ();
}

void CEffectRenderQ::SetRenderQ() {
    if (m_bLive2D) {
        const auto model = m_live2d.lock();
        if (!model) return;
        for (const auto& material : model->materials) {
            if (IsMatch(material.get())) SetQueue(*material, kLive2DLine);
        }
        return;
    }
    const char* line = m_bUseShareMaterial ? kSharedLine : kOwnLine;
    for (const auto& renderer : LiveRenderers(rLisr)) {
        const auto main = m_bUseShareMaterial ? renderer->sharedMaterial() : renderer->material();
        const auto list = m_bUseShareMaterial ? renderer->sharedMaterials() : renderer->materials();
        // The main material takes the queue whatever its tags. If the loop meets it again, old and
        // new queue are equal, so it is not logged twice.
        if (main) SetQueue(*main, line);
        for (const auto& material : list) {
            if (IsMatch(material.get())) SetQueue(*material, line);
        }
    }
}

void CEffectRenderQ::SetQueue(platform::Material& material, const char* form) const {
    const int old = material.renderQueue();
    material.SetRenderQueue(m_NewRenderQ);
    if (!m_bDebugPrintSetLog || old == m_NewRenderQ) return;
    const std::string line = strutil::FormatPlaces(
        form, {HierarchyPath(GetGameObject()), material.name(), std::to_string(old), std::to_string(m_NewRenderQ)});
    platform::Console::LogWarning(line);
    TCK::LOG(line);
}

void CEffectRenderQ::SetRenderQ(int value) {
    if (value == m_NewRenderQ) return;
    m_NewRenderQ = value;
    // Materials keep the queue last applied; 0 does not restore an earlier one.
    if (value == 0) return;
    std::erase_if(rLisr, [](const auto& entry) {
        const auto renderer = entry.lock();
        return !renderer || renderer->IsDestroyed();
    });
    SetRenderQ();
}

ui::UIPanel* CEffectRenderQ::Panel() const {
    const auto panel = m_Panel.lock();
    return panel && !panel->IsDestroyed() ? panel.get() : nullptr;
}

void CEffectRenderQ::SetPanel(ui::UIPanel* panel) {
    ui::UIPanel* old = Panel();
    // Leaving early avoids joining the same panel twice and keeps the clip already sent.
    if (panel == old) return;
    if (old) old->RemoveEffect(this);
    m_Panel = platform::WeakRef(panel);
    if (panel) panel->AddEffect(this);
    if (m_bSoftClip) {
        SetClipVector(kOpenClip);
        // Forgets the last area sent, so the next Clip sends the new panel's area even when it
        // equals the old one; otherwise the materials would stay wide open.
        m_vLastClip = platform::Vector4::Zero();
    }
}

void CEffectRenderQ::SetClipVector(platform::Vector4 v) {
    for (const auto& renderer : LiveRenderers(rLisr)) {
        // The main material is the first of the list.
        for (const auto& material : m_bUseShareMaterial ? renderer->sharedMaterials() : renderer->materials()) {
            if (material) material->SetVector(kClipVector, v);
        }
    }
}

void CEffectRenderQ::Clip() {
    const platform::Vector4 area = CalcClipArea();
    if (area == m_vLastClip) return;
    m_vLastClip = area;
    SetClipVector(area);
}

platform::Vector4 CEffectRenderQ::CalcClipArea() const {
    const ui::UIPanel* panel = Panel();
    if (!panel) return platform::Vector4::Zero();
    const ui::UIPanel::ClipRegion region = panel->finalClipRegion();
    const platform::Transform* transform = panel->GetTransform();
    const platform::Vector3 p = transform->Position();
    const float s = transform->LossyScale().x;
    // The region is centred on (x, y) in panel units, so half the size goes each way before
    // scaling. With p.x = 1, s = 0.5, region.x = 0 and width 4, left is 1 - 2 * 0.5 = 0 and right
    // is 2. The x scale serves both axes, which assumes an evenly scaled panel.
    return {p.x + (region.x - region.width / 2.f) * s, p.y + (region.y - region.height / 2.f) * s,
            p.x + (region.x + region.width / 2.f) * s, p.y + (region.y + region.height / 2.f) * s};
}

bool CEffectRenderQ::IsMatch(const platform::Material* material) {
    // Either tag is enough, and a null material is no match, so callers can pass empty slots.
    return material && (material->GetTag("RenderType") == "Transparent" || material->GetTag("Queue") == "Transparent");
}
