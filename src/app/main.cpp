/*
 * Hands the arguments, without the program's own name, to App::Main.
 */
#include <string>
#include <vector>

#include "app/app.hpp"

int main(int argc, char** argv) { return semilla::App::Main(std::vector<std::string>(argv + 1, argv + argc)); }
