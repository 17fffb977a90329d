#include "findings/finding.h"

#include <algorithm>
#include <tuple>

namespace vorkel {

bool finding_less(const Finding& a, const Finding& b) {
  // std::string compares bytes as unsigned char, so this is byte order.
  return std::tie(a.path, a.line, a.column) < std::tie(b.path, b.line, b.column);
}

void sort_findings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), finding_less);
}

}  // namespace vorkel
