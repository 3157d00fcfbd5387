break #triple
c
stack
list
finish
next
list #triple
b :21
c
set R0 4
set PC #main
list
next 3
regs
help finish
quit
