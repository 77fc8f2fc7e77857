/*
 * Checks the index support of platform::Runtime and the index file reader
 * platform::idx::read_index_file. create_index takes a name, a key expression text and a
 * KeyFunction that the runtime calls while each record is current. The resulting order sorts keys
 * as unsigned bytes and equal keys by record number; in unique mode it keeps only each key's
 * lowest record. The tests walk the order with visit or walk, check how hidden deleted records,
 * copy_table and pack_table behave with an index open, compare the written .idx file, and give
 * read_index_file malformed files. Each test runs in its own temporary directory through
 * InTempDir.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/index_file.h"
#include "platform/runtime.h"
#include "platform/text.h"
#include "tests/table_util.h"
#include "tests/test_util.h"

namespace {

using testing_util::append_values;
using testing_util::hex;
using testing_util::make_table;
using testing_util::read_file;
using testing_util::walk;
using testing_util::write_file;

class Index : public testing_util::InTempDir {};

using Records = std::vector<std::uint32_t>;

// Record numbers in the runtime's current order, passing over whatever it hides.
Records visit(platform::Runtime& run) {
  Records seen;
  for (run.move_first(); !run.at_end(); run.skip_record())
    seen.push_back(run.record_number());
  return seen;
}

platform::KeyFunction field_key(platform::Runtime& run, const char* field) {
  // The function reads the field of whichever record is current when it is called, and it holds a
  // reference to run, so it must not outlive it.
  return [&run, field] { return std::string(run.field(field)); };
}

TEST_F(Index, KeysAscendAsUnsignedBytesAndTiesByRecordNumber) {
  struct Case {
    bool unique;
    Records order;
    std::string file;
  };
  // Records 1 to 7 hold b, a, b, A, a, 0xE9 and a space. The space sorts first and 0xE9 last,
  // after b, which only an unsigned byte compare gives. The two a's come as 2 then 5, by record
  // number. Unique mode keeps records 2 and 1 for a and b and drops 5 and 3.
  const Case cases[] = {
      {false, {7, 4, 2, 5, 1, 3, 6}, ""},
      // Each key once, at its lowest record number.
      {true, {7, 4, 2, 1, 6},
       hex("54564958 01000000 05000000 01 00 0100") + "k" +
           hex("20 07000000  41 04000000  61 02000000  62 01000000  E9 06000000")},
  };
  for (const Case& c : cases) {
    platform::Runtime run;
    make_table(run, "t", {{"k", "c", 1, 0}});
    append_values(run, "k", {"b", "a", "b", "A", "a", "\xE9", " "});
    run.set_unique_indexes(c.unique);
    run.create_index("k", "k", field_key(run, "k"));
    EXPECT_EQ(run.record_number(), c.order.front());  // on its first entry
    EXPECT_EQ(visit(run), c.order) << "unique " << c.unique;
    if (!c.file.empty()) {
      EXPECT_EQ(read_file("k.idx"), c.file);
    }
    // With no index open, the walk returns to record number order.
    run.close_indexes();
    EXPECT_EQ(visit(run), (Records{1, 2, 3, 4, 5, 6, 7}));
  }
}

// Many records over few keys, so that a unique index drops repeated keys
// while it is being built; both kinds against a plain sort.
TEST_F(Index, LargeIndexesMatchASortOfTheirKeys) {
  // A fixed seed gives the same keys on every run. Each key byte is one of 0x60-0x63, with or
  // without the high bit, so at most 8^3 = 512 distinct keys occur among 20,000, and the unique
  // index must drop many repeats while it builds.
  std::mt19937 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 20'000; ++i) {
    std::string key(3, ' ');
    for (char& c : key) c = static_cast<char>(0x60 + random() % 4 + (random() % 2) * 0x80);
    keys.push_back(key);
  }
  // std::string compares through char_traits<char>, which orders bytes as unsigned char, so these
  // containers sort as the index does; map::emplace keeps the first record given for each key,
  // which is the lowest.
  std::multimap<std::string, std::uint32_t> all;
  std::map<std::string, std::uint32_t> lowest;
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    all.emplace(keys[i], i + 1);  // equal keys keep their insertion order
    lowest.emplace(keys[i], i + 1);
  }
  Records expected_all, expected_unique;
  for (const auto& [key, record] : all) expected_all.push_back(record);
  for (const auto& [key, record] : lowest) expected_unique.push_back(record);
  // Makes sure keys really repeat, so that the unique case drops entries.
  ASSERT_LT(expected_unique.size(), 1000u);

  platform::Runtime run;
  make_table(run, "t", {{"k", "c", 3, 0}});
  append_values(run, "k", keys);
  run.create_index("all", "k", field_key(run, "k"));
  EXPECT_EQ(visit(run), expected_all);
  run.set_unique_indexes(true);
  run.create_index("once", "k", field_key(run, "k"));
  EXPECT_EQ(visit(run), expected_unique);
  // The file on disk lists the same records as the walked order.
  EXPECT_EQ(platform::idx::read_index_file("once.idx").records, expected_unique);
}

TEST_F(Index, HiddenRecordsArePassedOverInEveryOrder) {
  platform::Runtime run;
  make_table(run, "t", {{"k", "c", 1, 0}});
  append_values(run, "k", {"f", "e", "d", "c", "b", "a"});
  // Records 1 to 6 hold f down to a, so the index later puts record 6 first; the walk to each
  // flagged record runs before anything is hidden.
  for (std::uint32_t flagged : {6u, 3u}) {
    run.move_first();
    while (run.record_number() != flagged) run.skip_record();
    run.mark_deleted();
  }
  run.set_hide_deleted(true);
  run.create_index("k", "k", field_key(run, "k"));
  EXPECT_EQ(run.record_number(), 5u);  // entry 1 is record 6, flagged
  EXPECT_EQ(visit(run), (Records{5, 4, 2, 1}));

  run.copy_table("copy");  // visible records, index order
  run.move_first();
  run.skip_record();
  run.mark_deleted();  // record 4 stays current
  EXPECT_EQ(run.record_number(), 4u);
  EXPECT_TRUE(run.deleted());
  // Skipping from the flagged current record goes on to the next visible entry, record 2.
  run.skip_record();
  EXPECT_EQ(run.record_number(), 2u);
  EXPECT_EQ(visit(run), (Records{5, 2, 1}));

  // Without an index, the order is by record number, still passing over 3, 4 and 6 while
  // hide_deleted is on.
  run.close_indexes();
  EXPECT_EQ(visit(run), (Records{1, 2, 5}));
  run.set_hide_deleted(false);
  EXPECT_EQ(visit(run), (Records{1, 2, 3, 4, 5, 6}));

  run.open_table("copy");
  // The copy holds only the records that were visible, in the index order they were copied in.
  EXPECT_EQ(walk(run, "k"), (std::vector<std::string>{"b", "c", "e", "f"}));
  // Opening stands on the first visible record.
  run.open_table("t");
  // With hide_deleted off, opening t stands on record 1, and this flags it, so record 2 becomes
  // the first visible record.
  run.mark_deleted();
  run.set_hide_deleted(true);
  run.open_table("t");
  EXPECT_EQ(run.record_number(), 2u);
}

TEST_F(Index, UniqueKeyAtAFlaggedRecordIsHiddenWithIt) {
  platform::Runtime run;
  make_table(run, "t", {{"k", "c", 1, 0}});
  append_values(run, "k", {"x", "x", "y"});
  run.move_first();
  run.mark_deleted();
  run.set_hide_deleted(true);
  run.set_unique_indexes(true);
  run.create_index("k", "k", field_key(run, "k"));
  // Record 1 is hidden, and unique mode keeps x only at record 1, so record 2 does not stand in
  // for it and only y shows.
  EXPECT_EQ(visit(run), (Records{3}));
}

// The removal of case duplicates of the place tables: flag all but the
// first of each group in index order, then pack with the index open.
TEST_F(Index, PackWithIndexOpenMakesTheIndexAgain) {
  platform::Runtime run;
  make_table(run, "words", {{"word", "c", 20, 0}});
  append_values(run, "word",
                {"Aachen, Germany", "BERLIN, Germany", "Berlin, Germany", "Bonn, Germany",
                 "berlin, Germany"});
  run.set_hide_deleted(true);
  // Keys are upper-cased, so the three Berlin spellings form one group, in record order 2, 3, 5.
  run.create_index("words", "upper(word)",
                   [&run] { return platform::upper_case(run.field("word")); });
  EXPECT_EQ(visit(run), (Records{1, 2, 3, 5, 4}));
  run.move_first();
  // Each pass remembers the key of a group's first record and flags the records right after it
  // that share the key, here records 3 and 5; hidden records are then passed over by skip_record.
  while (!run.at_end()) {
    std::string group = platform::upper_case(run.field("word"));
    run.skip_record();
    while (platform::upper_case(run.field("word")) == group && !run.at_end()) {
      run.mark_deleted();
      run.skip_record();
    }
  }
  // Packing removes records 3 and 5 and renumbers Bonn to 3; the open index is rebuilt to the new
  // numbers, as the file read below shows.
  run.pack_table();
  EXPECT_EQ(run.record_count(), 3u);
  EXPECT_EQ(run.record_number(), 1u);
  EXPECT_EQ(walk(run, "word"), (std::vector<std::string>{"Aachen, Germany",
                                                         "BERLIN, Germany",
                                                         "Bonn, Germany"}));
  platform::idx::Entries file = platform::idx::read_index_file("words.idx");
  EXPECT_EQ(file.records, (Records{1, 2, 3}));
  // Keys keep the field's full 20-byte width, trailing blanks included.
  EXPECT_EQ(file.keys[2], "BONN, GERMANY       ");

  // Records that change places: the index follows their new numbers.
  make_table(run, "t", {{"k", "c", 1, 0}});
  append_values(run, "k", {"d", "c", "b", "a"});
  // d, c, b and a are records 1 to 4; the index starts on record 4, and one skip reaches b.
  run.create_index("k", "k", field_key(run, "k"));
  run.skip_record();
  run.mark_deleted();  // "b", record 3
  run.pack_table();
  // After the pack, a moves from record 4 to 3, so the index order a, c, d becomes records 3, 2,
  // 1.
  EXPECT_EQ(run.record_number(), 3u);
  EXPECT_EQ(visit(run), (Records{3, 2, 1}));
  EXPECT_EQ(walk(run, "k"), (std::vector<std::string>{"a", "c", "d"}));
}

TEST_F(Index, EmptyTablesAndKeysOfDifferentLengths) {
  platform::Runtime run;
  make_table(run, "t", {{"k", "c", 2, 0}});
  // An index over an empty table leaves the runtime at the end and writes a header with no
  // entries.
  run.create_index("k", "k", field_key(run, "k"));
  EXPECT_TRUE(run.at_end());
  EXPECT_EQ(read_file("k.idx"), hex("54564958 00000000 00000000 00 00 0100") + "k");

  run.close_indexes();
  append_values(run, "k", {"ab", "c"});
  try {
    // Trimming leaves "ab" at 2 bytes and "c " at 1; keys must share one length, so creation fails
    // and names both lengths.
    run.create_index("trimmed", "trim(k)", [&run] {
      return std::string(platform::trim_right(run.field("k")));
    });
    ADD_FAILURE() << "no error for keys of different lengths";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), "cannot create trimmed.idx: keys of different lengths (2 and 1)");
  }
}

TEST_F(Index, RejectsFilesThatAreNoIndex) {
  // Key "k", two entries of a 1-byte key.
  const std::string header = hex("54564958 01000000 02000000 00 00 0100") + "k";
  const std::string entries = hex("61 02000000 62 01000000");
  struct Case {
    std::string bytes;
    const char* reason;
  };
  // header.substr(0, 16) stops short of the key text, and the two size cases drop one entry byte
  // or add one.
  const Case cases[] = {
      {"TVIX", "too short for a header"},
      {"XVIT" + header.substr(4) + entries, "no TVIX mark"},
      {header.substr(0, 16), "too short for its key text"},
      {header + entries.substr(0, 9), "size does not match 2 entries"},
      {header + entries + "c", "size does not match 2 entries"},
      // The largest key length and entry count are refused by the size,
      // before anything is reserved for them. Their product passes 64 bits,
      // but wraps to no size under 4 GiB: a check that multiplies refuses
      // this file too.
      {hex("54564958 FFFFFFFF FFFFFFFF 00 00 0000") + entries,
       "size does not match 4294967295 entries"},
  };
  for (const Case& c : cases) {
    write_file("bad.idx", c.bytes);
    try {
      platform::idx::read_index_file("bad.idx");
      ADD_FAILURE() << "no error for " << c.reason;
    } catch (const platform::Error& error) {
      // Every reason comes wrapped in one message that names the file.
      EXPECT_EQ(error.what(), "cannot open bad.idx: not a valid index (" +
                                  std::string(c.reason) + ")");
    }
  }
  write_file("good.idx", header + entries);
  // A well-formed file gives its keys and record numbers in file order.
  platform::idx::Entries good = platform::idx::read_index_file("good.idx");
  EXPECT_EQ(good.keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(good.records, (Records{2, 1}));
}

}  // namespace
