// The policy values of Duskwatch as the registry holds them: Software\Policies\Duskwatch of
// the machine, then of the user. Read afresh on each call (at start and at each reload of the
// settings), so that a Group Policy refresh is picked up at the next reload.
#pragma once

#include "core/policy_values.h"

// The value `name`: the machine's where it has one, else the user's; nothing where neither
// key or value exists, or the value has another type than REG_SZ, REG_EXPAND_SZ or REG_DWORD.
std::optional<PolicyValue> ReadPolicyValue(const char* name);

// Every policy value, through ReadPolicyValue.
PolicySettings ReadSystemPolicy();
