/*
 * Passes the arguments and standard streams to run_expand_tool, whose result becomes the exit
 * status.
 */
#include <cstdio>

#include "tools/expand_cli.h"

int main(int argc, char** argv) { return tamblet::run_expand_tool(argc, argv, stdout, stderr); }
