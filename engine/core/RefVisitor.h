// RefVisitor: how Instantiate remaps references that point inside a copied tree.
//
// A component that keeps Ref<T> fields or Event fields with persistent listeners lists them in
// its VisitRefs override: `void VisitRefs(RefVisitor& v) override { v(target_); v(onTap_); }`.
// After a deep copy the engine visits every copied component; a reference whose target lies in
// the copied tree is redirected to the copy of that target, any other reference is kept.
#pragma once

#include "engine/core/Object.h"

namespace engine {

class RefVisitor {
  public:
    virtual ~RefVisitor() = default;
    // The copy of the object the id names, or null when it lies outside the copied tree.
    virtual Object* Remapped(ObjectId original) const = 0;

    template <class T>
    void operator()(Ref<T>& ref) {
        if (Object* copy = Remapped(ref.id())) ref = Ref<T>(dynamic_cast<T*>(copy));
    }
    // Anything that carries references of its own (listener lists, small records).
    template <class T>
    requires requires(T& t, RefVisitor& v) { t.VisitRefs(v); }
    void operator()(T& holder) { holder.VisitRefs(*this); }
};

}  // namespace engine
