#pragma once

// The positions of the trait and the environment being run, among the active ones (0-based).
// The run commands set them before the nodes of a trait or an environment run; under R the node
// completion reads them, because a finished job reports only its exit code and node type. Both
// start at 0 and keep their last values between runs.

#include <cstdint>

void SetRunTraitIndex(std::int32_t position);
void SetRunEnvironmentIndex(std::int32_t position);
std::int32_t RunTraitIndex();
// As stored; the readers count a negative value as 0.
std::int32_t RunEnvironmentIndex();
