/*
 * Tracks the enabled 2D colliders, finds which one lies under a point, and reports when trigger
 * colliders start or stop overlapping. Colliders add and remove themselves as they are enabled and
 * disabled; the first one hooks trigger detection and the pointer raycaster into the engine, and
 * the last one to leave unhooks them. Each detection compares the overlaps of the moment with the
 * remembered touching pairs and reports the differences. That shared list is changed before
 * handlers run, because handlers may alter the world themselves.
 */
#include "engine/physics/physics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/camera.hpp"
#include "engine/core/enabled_list.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace engine {
namespace {

// Colliders are ordered by creation index within a pair: `a` is the older one.
struct TouchingPair {
    Collider2D* a;
    Collider2D* b;
    bool operator==(const TouchingPair&) const = default;
};

struct PhysicsWorld {
    EnabledList<Collider2D> colliders;
    // Pairs that touch now. A collider leaves every pair before it is disabled or freed,
    // so the pointers here are always live.
    std::vector<TouchingPair> touching;
    Engine* engine = nullptr;  // where the Triggers stage and the pointer raycaster are installed
    int systemToken = 0;
};

PhysicsWorld& World() {
    static PhysicsWorld world;
    return world;
}

bool IsTouching(const TouchingPair& pair) {
    const auto& touching = World().touching;
    return std::find(touching.begin(), touching.end(), pair) != touching.end();
}

GameObject* ColliderUnderScreenPoint(Vec2 screen) {
    Camera* camera = Camera::Main();
    if (!camera) return nullptr;
    Collider2D* collider = Physics2D::OverlapPoint(camera->ScreenToWorld(screen));
    return collider ? &collider->GetGameObject() : nullptr;
}

// Does nothing when already hooked into the current engine. With no engine yet, the collider stays
// listed and the next one enabled tries again.
void Install(PhysicsWorld& world) {
    if (!Engine::Exists() || world.engine == &Engine::Instance()) return;
    world.engine = &Engine::Instance();
    world.systemToken = world.engine->AddSystem(FrameStage::Triggers, [] { Physics2D::DetectTriggers(); });
    world.engine->SetColliderRaycaster(ColliderUnderScreenPoint);
}

void Uninstall(PhysicsWorld& world) {
    // The token means something only to the engine that issued it, so if that engine is gone or
    // replaced it is just forgotten.
    if (world.engine && Engine::Exists() && world.engine == &Engine::Instance()) {
        world.engine->RemoveSystem(world.systemToken);
        world.engine->SetColliderRaycaster(nullptr);
    }
    world.engine = nullptr;
    world.systemToken = 0;
}

// Tells the active behaviours of `self`'s object that `other` started or stopped touching.
void Notify(Collider2D& self, Collider2D& other, bool entered) {
    for (Behaviour* behaviour : self.GetGameObject().GetComponents<Behaviour>()) {
        // Checked right before each call, as an earlier handler may have switched this behaviour
        // off.
        if (!behaviour->IsActiveAndEnabled()) continue;
        if (entered)
            behaviour->OnTriggerEnter2D(other);
        else
            behaviour->OnTriggerExit2D(other);
    }
}

int SortingOrderOf(const Collider2D& collider) {
    const auto* sprite = collider.GetGameObject().GetComponent<SpriteRenderer>();
    return sprite ? sprite->SortingOrder() : 0;
}

}  // namespace

Collider2D::Collider2D() : _creationIndex(NextCreationIndex()) {}

// No handlers are called from here: the derived part of the collider is already destroyed at this
// point.
Collider2D::~Collider2D() { Physics2D::Disabled(*this, false); }

void Collider2D::OnEnable() { Physics2D::Enabled(*this); }
void Collider2D::OnDisable() { Physics2D::Disabled(*this, true); }

void BoxCollider2D::Describe(TypeBuilder<BoxCollider2D>& type) {
    type.Field("_size", &BoxCollider2D::_size)
        .Field("_offset", &BoxCollider2D::_offset)
        .Field("_isTrigger", &BoxCollider2D::_isTrigger);
}

Rect BoxCollider2D::Bounds() const {
    const GameObject& object = GetGameObject();
    Vec2 scale = object.LossyScale();
    // A mirrored object has a negative scale, but a size must stay positive. The offset keeps the
    // sign so that it flips with the object: scale (-2, 1), size (1, 1) and offset (0.5, 0) give a
    // box of size (2, 1) centred 1 to the left.
    Vec2 size = _size.Scaled({std::fabs(scale.x), std::fabs(scale.y)});
    return Rect::FromCenter(object.Position() + _offset.Scaled(scale), size);
}

Collider2D* Physics2D::OverlapPoint(Vec2 world) {
    Collider2D* front = nullptr;
    int frontOrder = 0;
    // Colliders come in creation order, so on equal sorting orders the later one wins.
    for (Collider2D* collider : World().colliders.Items()) {
        if (collider->IsTrigger() || collider->IsDestroyRequested() || !collider->Bounds().Contains(world)) continue;
        int order = SortingOrderOf(*collider);
        // With sorting orders 0, 5, 5 the third collider is returned. Testing `front` first lets a
        // collider with a negative order win when it is the only hit.
        if (!front || order >= frontOrder) {
            front = collider;
            frontOrder = order;
        }
    }
    return front;
}

void Physics2D::DetectTriggers() {
    PhysicsWorld& world = World();
    // A copy, so the indexes here stay in step with `bounds`.
    const std::vector<Collider2D*> colliders = world.colliders.Items();
    std::vector<TouchingPair> now;
    // Without any trigger no pair can count, so the pairwise test is skipped; `now` stays empty
    // and every pair still remembered ends below.
    if (std::any_of(colliders.begin(), colliders.end(), [](Collider2D* c) { return c->IsTrigger(); })) {
        std::vector<Rect> bounds;
        bounds.reserve(colliders.size());
        for (Collider2D* collider : colliders) bounds.push_back(collider->Bounds());
        for (std::size_t i = 0; i < colliders.size(); ++i) {
            // Starting at i + 1 visits each pair once, 6 pairs for 4 colliders, and always in list
            // order. A pair found again next frame thus compares equal to the remembered one.
            for (std::size_t j = i + 1; j < colliders.size(); ++j) {
                Collider2D* a = colliders[i];
                Collider2D* b = colliders[j];
                if (!a->IsTrigger() && !b->IsTrigger()) continue;
                if (&a->GetGameObject() == &b->GetGameObject()) continue;
                if (bounds[i].Overlaps(bounds[j])) now.push_back({a, b});
            }
        }
    }

    // Handlers may enable, disable or destroy colliders, so every pair is checked again
    // right before it is reported.
    const std::vector<TouchingPair> before = world.touching;
    for (const TouchingPair& pair : before) {
        // The second test skips pairs that a handler earlier in this loop already ended through
        // Disabled, so their exit is not reported twice.
        if (std::find(now.begin(), now.end(), pair) != now.end() || !IsTouching(pair)) continue;
        // Removed before the handlers run: if one of them disables either collider, Disabled no
        // longer finds this pair and sends no second exit.
        std::erase(world.touching, pair);
        Notify(*pair.a, *pair.b, false);
        Notify(*pair.b, *pair.a, false);
    }
    for (const TouchingPair& pair : now) {
        if (IsTouching(pair) || pair.a->IsDestroyRequested() || pair.b->IsDestroyRequested()) continue;
        // A handler may have disabled one of them since the overlaps were computed.
        if (!world.colliders.Contains(pair.a) || !world.colliders.Contains(pair.b)) continue;
        // Recorded before the handlers run, so that disabling a collider inside one finds the pair
        // and reports its end.
        world.touching.push_back(pair);
        Notify(*pair.a, *pair.b, true);
        // The handlers on the first side may have ended the pair, in which case the other side is
        // not told of a start.
        if (IsTouching(pair)) Notify(*pair.b, *pair.a, true);
    }
}

void Physics2D::Enabled(Collider2D& collider) {
    PhysicsWorld& world = World();
    world.colliders.Add(&collider);
    Install(world);
}

void Physics2D::Disabled(Collider2D& collider, bool notify) {
    PhysicsWorld& world = World();
    world.colliders.Remove(&collider);
    // Ended pairs move to a local list first, so handlers that change `touching` cannot disturb
    // the loop that reports them.
    std::vector<TouchingPair> ended;
    std::erase_if(world.touching, [&](const TouchingPair& pair) {
        bool involved = pair.a == &collider || pair.b == &collider;
        if (involved) ended.push_back(pair);
        return involved;
    });
    if (notify) {
        for (const TouchingPair& pair : ended) {
            Notify(*pair.a, *pair.b, false);
            Notify(*pair.b, *pair.a, false);
        }
    }
    // Checked after the handlers, since one of them may have enabled another collider that still
    // needs the engine hooks.
    if (world.colliders.Items().empty()) Uninstall(world);
}

}  // namespace engine
