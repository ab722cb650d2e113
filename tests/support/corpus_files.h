// The shared corpus of real documents (../shared/corpus, listed in its MANIFEST.tsv): read where it
// lies, never copied. Tab-separated tables are read the same way as the manifest.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace corpus {

// The corpus folder beside the source tree.
std::filesystem::path Directory();
// The rows of a tab-separated file, empty lines left out.
std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& path);
// The corpus files in the order of the manifest (its column "local_file"), relative to Directory().
std::vector<std::string> Files();

}  // namespace corpus
