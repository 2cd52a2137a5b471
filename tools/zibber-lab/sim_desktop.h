// The desktop of a simulation scenario: the stand-in hosts it as the shell's
// list view in another process, and the snapshots show the connected icons
// and the positions the toy posted to it.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "fakewin/fake_desktop.h"
#include "icons/desktop.h"

namespace zibber::lab {

class simDesktop {
public:
    // Hosts the scenario's "desktop" ({"origin": [OX, OY], "spacing": [SX, SY],
    // "icons": [[x, y], ...]}); without one there is no shell at all. A
    // malformed one is refused with a usageError.
    simDesktop(fake::fakeWin& fw, const nlohmann::json& scenario);

    // Notes what the toy posted to the list view since the last call, and
    // lets the shell take it. Call after every frame.
    void collect(const desktop& desk);
    // The positions posted since the previous snapshot, as [idx, x, y].
    nlohmann::json takePosts();
    // The connected icons, as a snapshot's "icons".
    static nlohmann::json icons(const desktop& desk);

private:
    fake::fakeWin& fw_;
    std::unique_ptr<fake::fakeDesktop> shell_;
    nlohmann::json posts_ = nlohmann::json::array();
};

}  // namespace zibber::lab
