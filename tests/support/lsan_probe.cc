// Does nothing: LeakSanitizer's check at its exit is what runs.

int main() {
  return 0;
}
