#pragma once
// What the Firebird connection's files share: the client's master interface, a status that throws, the
// raising of a failure as a DatabaseError, and the ending of an interface held by an owner.
#include "errors.h"
#include "fbtext.h"
#include "firebird.h"

#include <firebird/Interface.h>

namespace fbcommon {
using namespace Firebird;

inline IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}
inline IUtil* util() {
    return master()->getUtilInterface();
}

// A status wrapper that throws FbException and releases its status object.
struct Status {
    ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    ThrowStatusWrapper* operator&() { return &w; }
};

[[noreturn]] inline void raise(const FbException& e) {
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    throw DatabaseError(fbtext::decodeMessage(buffer));
}

// Runs the operation that ends an interface and gives it back when it succeeds (detach, commit,
// rollback, free, close): only then does the holder let go of it, so after a failure the holder still
// gives it back.
template <typename T, typename End> void finish(FbRef<T>& ref, End end) {
    end(*ref);
    (void)ref.release();
}

// Rolls back a transaction that a failure leaves behind (a transaction given back unended would stay
// open until its attachment ends); when the rollback fails too, the holder gives it back.
inline void rollbackAfterFailure(FbRef<ITransaction>& t) noexcept {
    if (!t) return;
    try {
        Status st;
        finish(t, [&](ITransaction& x) { x.rollback(&st); });
    } catch (...) {
    }
    t.reset();
}
} // namespace fbcommon
