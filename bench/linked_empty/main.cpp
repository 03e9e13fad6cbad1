// The floor of the app's start-up: a program linked with everything the semilla
// executable links, whose main returns at once. bench_startup sets semilla's start-up
// against this one's.
int main() { return 0; }
