#pragma once
// Machine settings a new design starts from; read from the environment settings file.
namespace kentra {

struct MachineDefaults {
    int bar = 2;
    int course = 16;
    int gauge = 28;
    double cpc = 20.0;
    double width = 105.0;
    int velMaxWidth = 150;
};

} // namespace kentra
