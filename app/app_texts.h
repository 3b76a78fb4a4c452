// The fixed texts that only the desktop program shows: files and documents,
// the help and About boxes. The core's own texts are in model/messages.h.
#pragma once

namespace veltrane::text {

inline constexpr const char* kProcessing = "Processing...";
inline constexpr const char* kSaveChanges = "Save changes to %s?";
inline constexpr const char* kCannotOpenFile = "Cannot open the file %s.\n%s";
inline constexpr const char* kCannotSaveFile = "Cannot save the file %s.\n%s";
inline constexpr const char* kNewCaption = "New";
inline constexpr const char* kNoHelpFile = "Sorry, could not find the help file!";
inline constexpr const char* kAboutCaption = "About Veltrane";
inline constexpr const char* kVersion = "Version 1.2";
inline constexpr const char* kAboutText =
    "Use this program to create, edit, and apply text-based Decision Tables and Rule Sets "
    "associated with Machine Learning.";

}  // namespace veltrane::text
