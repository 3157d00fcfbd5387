/ a countdown with two mistakes
$START 5
	mov $START,r0
#loop
	out 0
	dec r0
	jnz #lopp
	stp
	end
