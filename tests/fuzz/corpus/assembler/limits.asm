/ Edge cases: names at their limits, a full table, long numbers, long lines
$V00 -100
$V01 -93
$V02 -86
$V03 -79
$V04 -72
$V05 -65
$V06 -58
$V07 -51
$V08 -44
$V09 -37
$V10 -30
$V11 -23
$V12 -16
$V13 -9
$V14 -2
$V15 5
$V16 12
$V17 19
$V18 26
$V19 33
$V20 40
$V21 47
$V22 54
$V23 61
$V24 68
$V25 75
$V26 82
$V27 89
$V28 96
$V29 103
$V30 110
$V31 117
$V32 124
$V33 131
$V34 138
$V35 145
$V36 152
$V37 159
$V38 166
$V39 173
$V40 180
$V41 187
$V42 194
$V43 201
$V44 208
$V45 215
$V46 222
$V47 229
$V48 236
$V49 243
$V50 250
$ELEVENCHARS 3
$TWELVECHARSX 4
#L
  mov $V00,r0
  mov (9999999999999999999999999999999999999),r1
  jmp #L
  jmp #ZZZZZZZZZZZZZZZZZZZZZZZZZ
  MOV R0 , ( 200 )
	in 9
  out 10
  jmp n
  wait 255
  xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 5
  mov 12345678901,r0 / comment
  end
  nop