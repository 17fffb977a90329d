#pragma once

namespace vorkel {

// Report formats; the command-line values are "text", "json", "jsonl" and "sarif".
enum class OutputFormat { Text, Json, Jsonl, Sarif };

}  // namespace vorkel
