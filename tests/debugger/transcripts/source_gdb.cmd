p R0
p z
p $nope
p #triple
p *255
p 5
print
ni
si
break *#triple
tbreak 14
info breakpoints
cont
bt
x/4 250
x/3i #triple
x 0
display R0
display *255
undisplay 9
i r
fin
info display
disable 1
run
enable
del 2
watch R1
info break
c
reverse-continue
reverse-finish
reverse-next
reverse-next
stpe
undisplay
bt
quit
