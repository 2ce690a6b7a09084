#!/bin/sh
# Strips a program as Debian's packaging tools do: the symbols, and the compiler's
# .comment and .note sections, which only tell how the program was made.
exec strip --remove-section=.comment --remove-section=.note "$@"
