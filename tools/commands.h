// The program's commands; each returns the process exit status (the filter's result code).
#pragma once
#include <string>
#include <vector>

int RunImportCommand(const std::vector<std::string>& args);
int RunInfoCommand(const std::vector<std::string>& args);
int RunExportCommand(const std::vector<std::string>& args);
int RunRoundtripCommand(const std::vector<std::string>& args);
int RunDumpCommand(const std::vector<std::string>& args);

// Reads a whole file; false with a message on stderr when it cannot.
bool ReadWholeFile(const std::string& path, std::string& bytes);
bool WriteWholeFile(const std::string& path, const void* bytes, size_t size);
// Reads a whole file into a new global block of its size, as a host hands a document over.
class HostBlock;
bool ReadFileIntoBlock(const std::string& path, HostBlock& block);
// Prints "rtffilter: CODE (meaning)" for a failed call.
int ReportResult(const char* what, int result);
