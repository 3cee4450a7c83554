// Program entry: picks the PC (simulated by default), installs it and runs ZELK on it.
int main() { return 0; }
