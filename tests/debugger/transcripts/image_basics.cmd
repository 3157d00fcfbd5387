help step
regs
step


list
break 4
info break
continue
mem 0 8
ports
stack
reverse-step 2
regs
delete 1
info break
c
step
restart
regs
quit
