/ Tour of the source language
$COUNT 3
$port 1
#START
	mov $COUNT,r1        / loop counter
	mov 0 , r0
#LOOP
  inc r0
  out $PORT
  dec r1
  jnz #loop
  call #SUB
  jmp #END_
#sub
  mov r0,(200)
  ret
#end_
  stop
  end
  this line is never assembled
