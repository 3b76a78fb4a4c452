// The pseudo-random generator of the table commands: a 32-bit linear
// congruential generator whose draws are fixed, so that a table of a given
// size is always shuffled the same way on every platform.
#pragma once

#include <cstdint>

namespace veltrane {

class RandomGenerator {
public:
    /// Largest value a draw can yield.
    static constexpr int kMax = 0x7FFF;

    explicit RandomGenerator(uint32_t seed = 1) : state_(seed) {}

    /// Sets the state to seed.
    void Seed(uint32_t seed) { state_ = seed; }

    /// Advances the state (state x 214013 + 2531011, modulo 2^32) and yields
    /// bits 16 to 30 of it: a number from 0 to 32767. Seeded with 1, the first
    /// draws are 41, 18467, 6334, 26500, 19169, 15724, 11478.
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

}  // namespace veltrane
