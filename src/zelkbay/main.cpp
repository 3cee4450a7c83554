// zelkbay: the bay tool (default, check, models, dump).
int main() { return 0; }
