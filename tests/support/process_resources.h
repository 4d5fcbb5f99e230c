#pragma once

#include <cstddef>
#include <set>
#include <string>

// What the process holds of the system, as /proc/self shows it.

// The bytes of address space the process has mapped, of every kind. Reads /proc/self/maps into a
// buffer of its own and allocates nothing, so that a call made between two others changes
// nothing they see.
std::size_t MappedBytes();

struct ProcessResources {
  // Each open descriptor with what it refers to, as "3 -> /tmp/folder/staff.dat".
  std::set<std::string> descriptors;
  // The private anonymous mappings (the heap's own area and the stack aside): how many, and their
  // bytes.
  std::size_t anonymousMappings = 0;
  std::size_t anonymousBytes = 0;
};

ProcessResources ReadProcessResources();
