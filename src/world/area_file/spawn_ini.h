#pragma once

// The controller of an area's spawn INI. The area owns it; the spawn INI's loading makes it.
class CSpawnIni {
public:
    virtual ~CSpawnIni() = default;
    // Fires the event the "exit" key names; the answer of that event.
    virtual int RunExitEvent() { return 0; }
    // Fires the event the "enter" key names, when the area is loaded; the answer of that event.
    virtual int RunEnterEvent() { return 0; }
    // Once per update of its area.
    virtual void Update() {}
};
