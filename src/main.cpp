#include <cstdio>

int main() {
  std::puts("vorkel 0.3.0");
  return 0;
}
