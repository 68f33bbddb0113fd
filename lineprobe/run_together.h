// Runs jobs at once, each on a thread of its own, and returns when all have ended: how --all
// probes every port in the same few seconds.
#pragma once

#include <functional>
#include <vector>

void RunTogether(const std::vector<std::function<void()>>& jobs);
