#pragma once
// The simulation's one random generator: PCG32 (XSH-RR output of a 64-bit linear congruential
// state), so that a fixed seed reproduces every picture on every platform.
#include <cstdint>

namespace kentra {

class SimRandom {
public:
    explicit SimRandom(uint64_t seed = 0) { setSeed(seed); }

    void setSeed(uint64_t seed) {
        state_ = 0;
        step();
        state_ += seed;
        step();
    }

    // A non-negative integer 0 .. 2^31 - 1.
    int next() { return int(nextU32() >> 1); }

    // 0 .. n - 1 for n > 0 (the plain remainder, as the drawing rules ask for "r mod n").
    int below(int n) { return n > 0 ? next() % n : 0; }

    uint32_t nextU32() {
        const uint64_t old = state_;
        step();
        const uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
        const uint32_t rot = uint32_t(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

private:
    void step() { state_ = state_ * 6364136223846793005ULL + kIncrement; }
    static constexpr uint64_t kIncrement = 1442695040888963407ULL;
    uint64_t state_ = 0;
};

} // namespace kentra
