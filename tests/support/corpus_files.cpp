/*
 * Finds the corpus folder from a source path fixed at build time and turns its manifest into a
 * list of file names. Files() reads the manifest through ReadTsv and picks the column by its
 * header text, so its position may change.
 */
#include "tests/support/corpus_files.h"

#include <fstream>
#include <sstream>

namespace corpus {

std::filesystem::path Directory() { return std::filesystem::path(RTFFILTER_SOURCE_DIR) / ".." / "shared" / "corpus"; }

std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // getline can leave the '\r' of a CRLF ending, which would stick to the last cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream s(line);
    std::string cell;
    while (std::getline(s, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

std::vector<std::string> Files() {
  std::vector<std::vector<std::string>> rows = ReadTsv(Directory() / "MANIFEST.tsv");
  std::vector<std::string> files;
  if (rows.empty()) return files;
  size_t column = 0;
  while (column < rows[0].size() && rows[0][column] != "local_file") ++column;
  for (size_t i = 1; i < rows.size(); ++i)
    if (column < rows[i].size()) files.push_back(rows[i][column]);
  return files;
}

}  // namespace corpus
