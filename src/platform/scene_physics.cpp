// Physics: ray casts and trigger contacts, with static colliders filed in a grid.
#include "platform/scene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>
#include <type_traits>

namespace rf {

namespace {

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Neither turned nor scaled.
bool Plain(const WorldPose& pose) {
  const Quat q = pose.rotation;
  return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f && pose.scale == Vec3{1, 1, 1};
}

// Turning a finite vector by a rotation of no angle adds to it only zeros, of either sign: that
// changes no bit of it unless it has a negative zero.
bool TurnsUnchanged(Vec3 v) {
  auto keeps = [](float f) { return f != 0.0f || !std::signbit(f); };
  return Finite(v) && keeps(v.x) && keeps(v.y) && keeps(v.z);
}

// The placement of a collider on a plain pose, bit for bit what the general working out below
// gives: most static colliders are unturned boxes on unscaled objects.
ColliderWorld PlainWorldOf(ColliderShape shape, const LocalShape& local, const WorldPose& pose) {
  ColliderWorld world;
  world.center = pose.position + local.center;
  if (shape == ColliderShape::Sphere) {
    const float r = local.radius;
    world.half = {r, r, r};
    world.min = world.center - world.half;
    world.max = world.center + world.half;
    return world;
  }
  world.half = local.size * 0.5f;
  const Vec3 extent{std::abs(world.half.x), std::abs(world.half.y), std::abs(world.half.z)};
  world.min = world.center - extent;
  world.max = world.center + extent;
  const Quat q = pose.rotation;
  world.inverse = {-q.x, -q.y, -q.z, q.w};  // a rotation of unit length: nothing to divide
  return world;
}

bool HasPlainWorld(ColliderShape shape, const LocalShape& local, const WorldPose& pose) {
  return Plain(pose) && TurnsUnchanged(local.center) &&
         (shape == ColliderShape::Sphere ? std::isfinite(local.radius) : Finite(local.size));
}

ColliderWorld GeneralWorldOf(ColliderShape shape, const LocalShape& local, const WorldPose& pose) {
  const Vec3 scale = pose.scale;
  ColliderWorld world;
  world.center = pose.position + pose.rotation * Scale(scale, local.center);
  if (shape == ColliderShape::Sphere) {
    const float r =
        local.radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    world.half = {r, r, r};
    world.min = world.center - world.half;
    world.max = world.center + world.half;
    return world;
  }
  const Quat rotation = pose.rotation;
  const Vec3 half = Scale(local.size, scale) * 0.5f;
  const Vec3 ax = rotation * Vec3{half.x, 0, 0};
  const Vec3 ay = rotation * Vec3{0, half.y, 0};
  const Vec3 az = rotation * Vec3{0, 0, half.z};
  const Vec3 extent{std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x),
                    std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
                    std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
  world.min = world.center - extent;
  world.max = world.center + extent;
  world.half = half;
  world.inverse = Inverse(rotation);
  return world;
}

ColliderWorld WorldOf(ColliderShape shape, const LocalShape& local, const WorldPose& pose) {
  return HasPlainWorld(shape, local, pose) ? PlainWorldOf(shape, local, pose)
                                           : GeneralWorldOf(shape, local, pose);
}

}  // namespace

ColliderWorld PlacementOf(const Collider& collider, const WorldPose& pose) {
  return WorldOf(collider.shape, collider.local(), pose);
}

ColliderWorld GeneralPlacementOf(const Collider& collider, const WorldPose& pose) {
  return GeneralWorldOf(collider.shape, collider.local(), pose);
}

namespace {

// The collider's placement from its object's transform.
ColliderWorld WorldOf(const Collider& collider) {
  return PlacementOf(collider, collider.gameObject()->transform().worldPose());
}

bool Overlaps(const Collider& a, const ColliderWorld& wa, const Collider& b,
              const ColliderWorld& wb) {
  if (a.shape == ColliderShape::Sphere && b.shape == ColliderShape::Sphere) {
    const float ra = (wa.max.x - wa.min.x) * 0.5f, rb = (wb.max.x - wb.min.x) * 0.5f;
    return Distance(wa.center, wb.center) < ra + rb;
  }
  if (a.shape == ColliderShape::Sphere || b.shape == ColliderShape::Sphere) {
    const bool aIsSphere = a.shape == ColliderShape::Sphere;
    const ColliderWorld& sb = aIsSphere ? wa : wb;
    const ColliderWorld& bb = aIsSphere ? wb : wa;
    const float r = (sb.max.x - sb.min.x) * 0.5f;
    const Vec3 c = (sb.min + sb.max) * 0.5f;
    const Vec3 nearest{std::clamp(c.x, bb.min.x, bb.max.x), std::clamp(c.y, bb.min.y, bb.max.y),
                       std::clamp(c.z, bb.min.z, bb.max.z)};
    return SqrLength(nearest - c) < r * r;
  }
  return wa.min.x < wb.max.x && wb.min.x < wa.max.x && wa.min.y < wb.max.y && wb.min.y < wa.max.y &&
         wa.min.z < wb.max.z && wb.min.z < wa.max.z;
}

bool Usable(const Collider& collider) {
  const GameObject* owner = collider.gameObject();
  return !owner->removed() && owner->activeInHierarchy();
}

// Distance along the ray to the sphere with bounds [min, max], or a negative number for a miss.
float SphereDistance(const Ray& ray, Vec3 min, Vec3 max) {
  const float r = (max.x - min.x) * 0.5f;
  const Vec3 c = (min + max) * 0.5f;
  const Vec3 oc = ray.origin - c;
  const float half = Dot(oc, ray.direction);
  const float disc = half * half - (SqrLength(oc) - r * r);
  if (disc < 0.0f)
    return -1.0f;
  const float root = std::sqrt(disc);
  float d = -half - root;
  if (d < 0.0f)
    d = -half + root;
  return d;
}

// Slab test of a ray from `o` along `d`, both in a box's own frame, against its half size.
float SlabDistance(Vec3 o, Vec3 d, Vec3 half) {
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {half.x, half.y, half.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(ds[axis]) < 1e-12f) {
      if (os[axis] < -hs[axis] || os[axis] > hs[axis])
        return -1.0f;
      continue;
    }
    float t0 = (-hs[axis] - os[axis]) / ds[axis];
    float t1 = (hs[axis] - os[axis]) / ds[axis];
    if (t0 > t1)
      std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit)
      return -1.0f;
  }
  if (exit < 0.0f)
    return -1.0f;
  return enter >= 0.0f ? enter : 0.0f;
}

// Distance along the ray to the collider, or a negative number for a miss.
float RayDistance(const Ray& ray, const Collider& collider, const ColliderWorld& world) {
  if (collider.shape == ColliderShape::Sphere)
    return SphereDistance(ray, world.min, world.max);
  // In the collider's local frame (handles rotation and scale).
  return SlabDistance(world.inverse * (ray.origin - world.center), world.inverse * ray.direction,
                      world.half);
}

// How far a ray runs above `top` before it can meet anything that stays below it, less a unit
// for rounding: the columns it crosses up there need no look. Infinite for a ray that never
// comes down to it.
float DistanceAbove(const Ray& ray, float top) {
  if (ray.origin.y <= top)
    return 0.0f;
  if (!(ray.direction.y < 0.0f))
    return std::numeric_limits<float>::infinity();
  return std::max(0.0f, (ray.origin.y - top) / -ray.direction.y - 1.0f);
}

// The columns a static collider is filed under. A box that is not turned meets rays exactly
// within its bounds; a sphere's or a turned box's test rounds differently from its bounds, so
// those are filed with a margin.
ColumnSpan FilingSpan(ColliderShape shape, const ColliderWorld& world) {
  if (shape == ColliderShape::Box && world.inverse == Quat::Identity())
    return ColumnSpan::Of(world.min, world.max);
  const float far = std::max(
      {std::abs(world.min.x), std::abs(world.min.z), std::abs(world.max.x), std::abs(world.max.z)});
  const Vec3 margin{EdgeSlack(far), 0.0f, EdgeSlack(far)};
  return ColumnSpan::Of(world.min - margin, world.max + margin);
}

// The unit columns [k, k + 1) that rank static hits at equal distances.
constexpr ColumnLines kRankingColumns{0.0f};

// How static hits at the same distance rank: the collider met first along the ray through the
// ranking columns (those its bounds touch), and of two met in the same column the one filed
// first, `aFirst`. True when a ranks before b.
bool MetBefore(Vec3 aMin, Vec3 aMax, Vec3 bMin, Vec3 bMax, bool aFirst, Vec3 origin, Vec3 direction,
               float distance) {
  const ColumnSpan a = ColumnSpan::Touched(kRankingColumns, aMin, aMax);
  const ColumnSpan b = ColumnSpan::Touched(kRankingColumns, bMin, bMax);
  ColumnWalk walk(kRankingColumns, origin, direction);
  const int limit = walk.Limit(distance + EdgeSlack(distance)) + 1;
  for (int i = 0; i < limit; ++i) {
    const bool metA = a.Holds(walk.x, walk.z), metB = b.Holds(walk.x, walk.z);
    if (metA || metB)
      return metA && (!metB || aFirst);
    walk.Step();
  }
  return aFirst;
}

Vec3 Abs(Vec3 v) {
  return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

// A box whose placement turns it: rays are tested in its own frame.
bool IsTurned(ColliderShape shape, const ColliderWorld& world) {
  return shape == ColliderShape::Box && !(world.inverse == Quat::Identity());
}

}  // namespace

GameObject* Scene::BodyOf(GameObject* object) const {
  for (GameObject* o = object; o != nullptr; o = ParentOf(*o)) {
    if (o->hasBody)
      return o;
  }
  return nullptr;
}

bool Scene::Report(const Ray& ray, float distance, Collider* collider, RaycastHit& hit) const {
  if (collider == nullptr)
    return false;
  hit.collider = collider;
  hit.distance = distance;
  hit.point = ray.origin + ray.direction * distance;
  GameObject* body = BodyOf(collider->gameObject());
  hit.object = (body != nullptr ? body : collider->gameObject())->ref();
  return true;
}

void Scene::SortNewColliders() const {
  // A whole level's colliders can wait here: their objects are fetched a few entries ahead.
  constexpr size_t kAhead = 8;
  const size_t count = unsorted_.size();
  if (count != 0) {
    UnfileRemovedInBulk();
    static_.ReserveFor(count);
  }
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count) {
      // The whole collider, on whichever lines it lies: its placement is written here.
      PrefetchLines(unsorted_[i + 2 * kAhead], sizeof(Collider));
    }
    if (i + kAhead < count) {
      // Its transform and, maybe a line on, its flags (bits beside its parent's slot).
      const GameObject* ahead = unsorted_[i + kAhead]->owner;
      __builtin_prefetch(ahead);
      __builtin_prefetch(&ahead->parentSlot_);
    }
    Collider* collider = unsorted_[i];
    GameObject* owner = collider->owner;
    if (owner->removed_)
      continue;
    if (owner->isStatic && BodyOf(owner) == nullptr) {
      const WorldPose pose = owner->transform().worldPose();
      const LocalShape local = localShapes_[collider->localShape_];
      const bool plain = HasPlainWorld(collider->shape, local, pose);
      const ColliderWorld world = plain ? PlainWorldOf(collider->shape, local, pose)
                                        : GeneralWorldOf(collider->shape, local, pose);
      collider->center_ = world.center;
      if (!plain)
        PutAside(*collider, world);
      collider->filedInGrid = true;
      static_.Insert(collider, FilingSpan(collider->shape, world), world.max.y, owner->id_.index);
    } else {
      dynamic_.push_back(collider);
    }
  }
  unsorted_.clear();
  // The list a 201 x 201 level fills keeps its memory for the next level; a bigger one's goes.
  constexpr size_t kKeptWaiting = size_t{1} << 16;
  if (unsorted_.capacity() > kKeptWaiting)
    std::vector<Collider*>().swap(unsorted_);
}

uint32_t Scene::AddShape(const LocalShape& shape) const {
  if (localShapes_.CountDue())
    CountShapes(true);
  return localShapes_.Add(shape);
}

void Scene::CountShapes(bool forgetUnused) const {
  // Every collider there is, those of objects waiting for release too.
  localShapes_.StartCount();
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slotState_[i] == kSlotFree || slots_[i].object == nullptr)
      continue;
    for (const ColliderPtr& collider : slots_[i].object->colliders_)
      localShapes_.MarkUsed(collider->localShape_);
  }
  localShapes_.EndCount(forgetUnused);
}

const LocalShapes& Scene::filedLocalShapes() const {
  CountShapes(false);
  return localShapes_;
}

void Scene::ReleaseColliders(GameObject& object) {
  static_assert(std::is_trivially_destructible_v<Collider>);
  const bool anyAside = !asidePlacements_.empty();
  for (ColliderPtr& owned : object.colliders_) {
    Collider* collider = owned.release();
    if (anyAside && collider->placedAside)
      asidePlacements_.erase(collider);
    pool_.Free(collider, sizeof(Collider));
  }
}

void Scene::PutAside(Collider& collider, ColliderWorld world) const {
  // Kept as the scene has always read a filed collider back: a box that is not turned has the
  // bounds of its centre and half size, and no turn at all.
  if (!IsTurned(collider.shape, world)) {
    const Vec3 extent = collider.shape == ColliderShape::Sphere ? world.half : Abs(world.half);
    world = {world.center - extent, world.center + extent, world.center, world.half,
             Quat::Identity()};
  }
  asidePlacements_[&collider] = world;
  collider.placedAside = true;
}

void Scene::PlaceAside(Collider& collider) const {
  PutAside(collider, FiledWorld(collider));
}

Vec3 Scene::FiledHalf(const Collider& collider) const {
  return localShapes_.HalfOf(collider.localShape_, collider.shape);
}

ColliderWorld Scene::FiledWorld(const Collider& collider) const {
  if (collider.placedAside)
    return asidePlacements_.find(&collider)->second;
  const Vec3 center = collider.center_, half = FiledHalf(collider);
  const Vec3 extent = collider.shape == ColliderShape::Sphere ? half : Abs(half);
  return {center - extent, center + extent, center, half, Quat::Identity()};
}

float Scene::FiledRayDistance(const Ray& ray, const Collider& collider) const {
  Vec3 center = collider.center_, half;
  if (collider.placedAside) {
    const ColliderWorld& world = asidePlacements_.find(&collider)->second;
    if (IsTurned(collider.shape, world))
      return RayDistance(ray, collider, world);
    center = world.center;
    half = world.half;
  } else {
    half = FiledHalf(collider);
  }
  if (collider.shape == ColliderShape::Sphere)
    return SphereDistance(ray, center - half, center + half);
  // Not turned: turning by the identity would change no bit of the ray.
  return SlabDistance(ray.origin - center, ray.direction, half);
}

ColumnSpan Scene::FiledSpan(const Collider& collider) const {
  return FilingSpan(collider.shape, FiledWorld(collider));
}

void Scene::RenumberColliders() {
  // Every collider there is, those waiting for release too, in the order of their numbers; one
  // being added has none yet and gets the next.
  std::vector<Collider*> colliders;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slotState_[i] == kSlotFree || slots_[i].object == nullptr)
      continue;  // a free slot's word is the next free one's number, not an object
    for (const ColliderPtr& collider : slots_[i].object->colliders_) {
      if (collider->serial != 0)
        colliders.push_back(collider.get());
    }
  }
  std::sort(colliders.begin(), colliders.end(),
            [](const Collider* a, const Collider* b) { return a->serial < b->serial; });
  std::vector<uint64_t> before(colliders.size());
  for (size_t i = 0; i < colliders.size(); ++i) {
    before[i] = colliders[i]->serial;
    colliders[i]->serial = static_cast<uint32_t>(i + 1);
  }
  auto renumbered = [&](uint64_t serial) {
    return static_cast<uint64_t>(std::lower_bound(before.begin(), before.end(), serial) -
                                 before.begin() + 1);
  };
  for (std::vector<TriggerPair>* pairs : {&touching_, &nowTouching_}) {
    for (TriggerPair& pair : *pairs)
      pair = {renumbered(pair.trigger), renumbered(pair.other)};
  }
  nextColliderSerial_ = static_cast<uint32_t>(colliders.size() + 1);
}

uint32_t Scene::NextRayNumber() const {
  if (++rayNumber_ == 0) {
    static_.ForEachFiled([](Collider* collider) { collider->lastRay = 0; });
    rayNumber_ = 1;
  }
  return rayNumber_;
}

void Scene::UnfileRemovedInBulk() const {
  // A level's teardown removes about as many objects as the grid holds colliders: one sweep of
  // the columns then beats a search of four columns for each, and done before the next level is
  // filed it leaves the freed entries to that level. Removed colliders are out of every ray
  // cast and overlap already, so taking them out early changes no result.
  const size_t removedSince = pendingRelease_.size() - unfiledReleases_;
  if (removedSince == 0 || removedSince * 4 < static_.size())
    return;
  static_.EraseIf([this](uint32_t slot) { return !(slotState_[slot] & kSlotLive); });
  unfiledReleases_ = pendingRelease_.size();
}

size_t Scene::UnfileReleased() {
  UnfileRemovedInBulk();
  const size_t unfiled = unfiledReleases_;
  unfiledReleases_ = 0;
  return unfiled;
}

bool Scene::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  SortNewColliders();
  float best = std::numeric_limits<float>::infinity();
  Collider* bestCollider = nullptr;
  lastRaycastTests_ = 0;
  auto consider = [&](Collider* collider, const ColliderWorld& world) {
    ++lastRaycastTests_;
    const float d = RayDistance(ray, *collider, world);
    // Of moving colliders at the same distance, the one met first in the list keeps it.
    if (d < 0.0f || d > maxDistance || d >= best)
      return;
    best = d;
    bestCollider = collider;
  };
  for (Collider* collider : dynamic_) {
    if (!collider->inRaycasts || !Usable(*collider))
      continue;
    consider(collider, WorldOf(*collider));
  }
  const uint32_t number = NextRayNumber();
  const float skipped = DistanceAbove(ray, static_.top());
  if (skipped > maxDistance)
    return Report(ray, best, bestCollider, hit);
  // A static collider at the distance of a moving one does not take its place; of static ones
  // at the same distance, the one ranked first wins.
  const Vec3 start = ray.origin + ray.direction * skipped;
  bool bestIsStatic = false;
  auto considerStatic = [&](Collider* collider) {
    ++lastRaycastTests_;
    const float d = FiledRayDistance(ray, *collider);
    if (d < 0.0f || d > maxDistance || d > best)
      return;
    if (d == best) {
      if (!bestIsStatic)
        return;
      const ColliderWorld world = FiledWorld(*collider);
      const ColliderWorld bestWorld = FiledWorld(*bestCollider);
      if (!MetBefore(world.min, world.max, bestWorld.min, bestWorld.max,
                     collider->serial < bestCollider->serial, start, ray.direction,
                     maxDistance - skipped))
        return;
    }
    best = d;
    bestCollider = collider;
    bestIsStatic = true;
  };
  static_.WalkRay(start, ray.direction, maxDistance - skipped,
                  [&](const ColliderGrid::ColumnView& column, float enter) {
                    if (enter + skipped > best + EdgeSlack(best))
                      return false;  // nothing further on can be nearer
                    for (Collider* collider : column) {
                      if (collider->lastRay == number)
                        continue;  // tested in a column crossed before
                      collider->lastRay = number;
                      if (!collider->inRaycasts || !Usable(*collider))
                        continue;
                      considerStatic(collider);
                    }
                    return true;
                  });
  return Report(ray, best, bestCollider, hit);
}

void Scene::RunPhysicsPass() {
  // Gather every overlapping pair first, then call the hooks, checking each object again. A pair
  // needs a trigger on one side and a body on one side; static colliders have no body, so they
  // meet only moving ones, found through the grid. Nothing moves while the pairs are gathered,
  // so each moving collider's placement is worked out once.
  SortNewColliders();
  std::vector<Contact>& contacts = contacts_;
  contacts.clear();
  dynamicWorld_.resize(dynamic_.size());
  dynamicBody_.resize(dynamic_.size());
  dynamicUsable_.resize(dynamic_.size());
  // Only pairs with a body count, so every pair has a body collider on one side: walk those.
  bodyColliders_.clear();
  for (size_t i = 0; i < dynamic_.size(); ++i) {
    Collider* c = dynamic_[i];
    dynamicUsable_[i] = Usable(*c);
    if (!dynamicUsable_[i])
      continue;
    dynamicWorld_[i] = WorldOf(*c);
    dynamicBody_[i] = BodyOf(c->gameObject());
    if (dynamicBody_[i] != nullptr)
      bodyColliders_.push_back(i);
  }
  auto add = [&](Contact contact) {
    // A pair can be met twice (two body colliders, or a static one in several columns).
    for (const Contact& c : contacts) {
      if (c.trigger == contact.trigger && c.other == contact.other)
        return;
    }
    contacts.push_back(contact);
  };
  for (size_t m : bodyColliders_) {
    Collider* mover = dynamic_[m];
    GameObject* moverBody = dynamicBody_[m];
    const ColliderWorld& moverWorld = dynamicWorld_[m];
    const size_t firstStatic = contacts.size();
    static_.ForEachIn(ColumnSpan::Of(moverWorld.min, moverWorld.max), [&](Collider* fixed) {
      if (!fixed->isTrigger && !mover->isTrigger)
        return;
      if (!Usable(*fixed) || !Overlaps(*fixed, FiledWorld(*fixed), *mover, moverWorld))
        return;
      add(fixed->isTrigger ? Contact{fixed, mover} : Contact{mover, fixed});
    });
    // A mover meets static colliders in the order of the ranking columns of its bounds, x then
    // z, each at the first column it shares with the mover; in one column, the first filed.
    const ColumnSpan reach = ColumnSpan::Touched(kRankingColumns, moverWorld.min, moverWorld.max);
    auto meetingOrder = [&](const Contact& contact) {
      const Collider* c = contact.trigger == mover ? contact.other : contact.trigger;
      const ColliderWorld world = FiledWorld(*c);
      const ColumnSpan span = ColumnSpan::Touched(kRankingColumns, world.min, world.max);
      return std::tuple{std::max(span.minX, reach.minX), std::max(span.minZ, reach.minZ),
                        c->serial};
    };
    if (contacts.size() - firstStatic > 1) {
      std::sort(
          contacts.begin() + static_cast<std::ptrdiff_t>(firstStatic), contacts.end(),
          [&](const Contact& a, const Contact& b) { return meetingOrder(a) < meetingOrder(b); });
    }
    for (size_t o = 0; o < dynamic_.size(); ++o) {
      Collider* other = dynamic_[o];
      if (other == mover || (!mover->isTrigger && !other->isTrigger))
        continue;
      if (!dynamicUsable_[o])
        continue;
      GameObject* otherBody = dynamicBody_[o];
      if (otherBody == moverBody)
        continue;
      // The trigger side: the one that is a trigger; of two triggers, the one without a body,
      // else the older one.
      Collider* trigger = mover;
      if (!mover->isTrigger) {
        trigger = other;
      } else if (other->isTrigger) {
        if (otherBody == nullptr || other->serial < mover->serial)
          trigger = other;
      }
      if (!Overlaps(*mover, moverWorld, *other, dynamicWorld_[o]))
        continue;
      add({trigger, trigger == mover ? other : mover});
    }
  }

  std::vector<TriggerPair>& now = nowTouching_;
  now.clear();
  for (const Contact& c : contacts)
    now.push_back({c.trigger->serial, c.other->serial});
  std::sort(now.begin(), now.end());

  auto deliver = [](Collider* to, Collider& other, bool entered) {
    GameObject* object = to->gameObject();
    const ObjectRef ref = object->ref();
    for (size_t i = 0; i < object->behaviours().size(); ++i) {
      if (!ref.IsLive() || !object->activeInHierarchy())
        return;
      Behaviour& behaviour = *object->behaviours()[i];
      if (!(behaviour.hooks_ & kHookTrigger))
        continue;
      if (entered)
        behaviour.OnTriggerEnter(other);
      if (!ref.IsLive() || !object->activeInHierarchy())
        return;
      behaviour.OnTriggerStay(other);
    }
  };
  for (const Contact& c : contacts) {
    if (!Usable(*c.trigger) || !Usable(*c.other))
      continue;
    const bool entered = !std::binary_search(touching_.begin(), touching_.end(),
                                             TriggerPair{c.trigger->serial, c.other->serial});
    deliver(c.trigger, *c.other, entered);
    if (Usable(*c.trigger) && Usable(*c.other))
      deliver(c.other, *c.trigger, entered);
  }
  touching_.swap(now);
}

}  // namespace rf
