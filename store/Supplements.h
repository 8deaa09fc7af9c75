#pragma once

namespace fx {

// The four monthly supplements of an application, lei.
struct Supplements {
    double sumaL = 0; // solid fuel / petroleum products (SUMAL)
    double sumaG = 0; // natural gas (SUMAG)
    double sumaE = 0; // electricity (SUMAE)
    double sumaT = 0; // thermal energy (SUMAT)

    double sum() const { return sumaL + sumaG + sumaE + sumaT; }
    bool operator==(const Supplements&) const = default;
};

} // namespace fx
