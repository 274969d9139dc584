// Linked with one of the game's libraries, whole, and with what that library links: the program
// builds only when the library calls nothing of the folders above it.
int main() {
  return 0;
}
