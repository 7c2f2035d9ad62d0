// The game client's entry point.
int main() { return 0; }
