// The schedule's own sections of the settings file, "Schedule 2" to "Schedule 20", beside the
// daily schedule of section "Settings". Read at the tray's reload moments; written one entry at
// a time, so that an edit touches that entry's keys alone and an unreadable section is never
// written over. Each operation opens its own accessor on the file, as the settings do.
#pragma once

#include <vector>

#include "core/schedule_entry.h"

// Every schedule section present, readable or not, in the order of their numbers.
std::vector<ScheduleSection> LoadScheduleSections();

// Writes the entry's keys into section "Schedule <number>", in the order of kScheduleKeys.
// Throws SettingsError("Unable to write to <path>") at the first write that fails.
void StoreScheduleEntry(int number, const ScheduleEntry& entry);
// Writes "Enabled" alone.
void StoreScheduleEnabled(int number, bool enabled);
// Removes section "Schedule <number>" with every line in it.
void RemoveScheduleSection(int number);
