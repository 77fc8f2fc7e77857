#ifndef TALVOREN_CONVERT_PHASES_H_
#define TALVOREN_CONVERT_PHASES_H_

#include "platform/os_file.h"
#include "platform/runtime.h"

namespace convert {

// The phases of one run, in the order they run. Each relies only on the
// files, tables and run state that the ones before it leave.

enum class InputCheck {
  kConvert,   // "scopus.csv" is there; console output is now off
  kDeclined,  // the user answered N
  kNoAnswer,  // the input ended while "scopus.csv" was still missing
};
InputCheck input_check(platform::Runtime& run);
// `input` is "scopus.csv", held open for the whole run: the copy reads it
// through that handle, never through the name.
void export_copy(platform::Runtime& run,           // scopus.csv -> scopus.txt
                 const platform::KeepUnchanged& input);
void working_tables(platform::Runtime& run);       // temp, line, cs
void line_loading(platform::Runtime& run);         // scopus.txt -> line -> cs
void place_normalisation(platform::Runtime& run);  // places of cs, pack
void distinct_places(platform::Runtime& run);      // cs1, cs2, words.txt, words
void place_tables(platform::Runtime& run);         // words, words2 numbered
void city_lists(platform::Runtime& run);           // temp.txt, cities.txt
void tagged_documents(platform::Runtime& run);     // data.txt

// Closes every table and index, drops pending answer fields, and closes the
// printed-line output file. The switches keep their states.
void clear_everything(platform::Runtime& run);

// The whole run; returns the exit status.
int talvoren(platform::Runtime& run);

}  // namespace convert

#endif  // TALVOREN_CONVERT_PHASES_H_
