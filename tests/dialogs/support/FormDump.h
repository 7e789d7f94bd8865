// A form's controls as text, compared with a golden file kept beside the tests, as the menu is
// with the shell's --dump-menu: a moved, resized, renamed or re-captioned control shows as a
// changed line.
#pragma once

#include <string>

class QWidget;

// One line per named control, in child order, indented two spaces per level below the form:
// name, class, "x,y wxh" in the parent's coordinates, and its text (caption, title, or a
// list's items joined by '|') in quotes when it has one. The form's own line gives its size.
std::string DumpForm(const QWidget& form);

// Empty when the texts are equal line for line; else the lines of both in order, those only
// in `want` marked "- ", those only in `got` "+ ", the common ones "  ".
std::string LineDiff(const std::string& want, const std::string& got);

// Empty when `dump` equals the file's text line for line; else a diff of the two ("-" lines
// from the file, "+" lines from the dump). With QUENDLE_UPDATE_GOLDEN=1 in the environment,
// writes the dump to the file instead and gives empty.
std::string CompareWithGolden(const std::string& dump, const std::string& goldenPath);
