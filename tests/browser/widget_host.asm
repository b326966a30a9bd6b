; The browser test's stand-in for the game's HUD movie: it builds
; _root.HUDMovieBaseInstance.EnemyHealth_mc and lets the page reach into
; ActionScript through three ExternalInterface callbacks:
;   asCall(objectPath, method, args, detached)  objectPath[...][method](args...);
;                                               detached: called with no `this`
;   asGet(path)                                 the value at path
;   asType(path)                                typeof the value at path
; A path is an array of names starting with "_root"; a member that is a
; function is called on the way (["...", "getNewTextFormat", "font"]).
; Texts in args come prefixed with two characters, which are cut off here:
; an empty JavaScript text would otherwise arrive as a value printing "null".

.stage 640 360 30
.background 0x000000

        push 1, "HUDMovieBaseInstance", 2, "_root"
        getvariable
        push "createEmptyMovieClip"
        callmethod
        pop
        push 1, "EnemyHealth_mc", 2, "_root"
        getvariable
        push "HUDMovieBaseInstance"
        getmember
        push "createEmptyMovieClip"
        callmethod
        pop
        push "_root"                    ; EnemyHealth_mc sits at (200, 120)
        getvariable
        push "HUDMovieBaseInstance"
        getmember
        push "EnemyHealth_mc"
        getmember
        storeregister 1
        push "_x", 200
        setmember
        push r1, "_y", 120
        setmember

; Walk(path)
        push "Walk"
        function2 "" regs 6 flags suppress_this, suppress_arguments, suppress_super params 1:path end walk_end
        push "_root"
        getvariable
        storeregister 2
        pop
        push 1
        storeregister 3
        pop
walk_loop:
        push r3, r1, "length"
        getmember
        less2
        not
        if walk_done
        push r1, r3
        getmember
        storeregister 4
        pop
        push r2, r4
        getmember
        storeregister 5
        typeof
        push "function"
        strictequals
        not
        if walk_next
        push 0, r2, r4
        callmethod
        storeregister 5
        pop
walk_next:
        push r5
        storeregister 2
        pop
        push r3
        increment
        storeregister 3
        pop
        jump walk_loop
walk_done:
        push r2
        return
walk_end:
        setvariable

; asCall(objectPath, method, args, detached)
        push "Call"
        function2 "" regs 8 flags suppress_this, suppress_arguments, suppress_super params 1:objectPath, 2:method, 3:args, 4:detached end call_end
        push r1, 1, "Walk"
        callfunction
        storeregister 5
        pop
        push 0
        storeregister 6
        pop
unwrap_loop:
        push r6, r3, "length"
        getmember
        less2
        not
        if unwrap_done
        push r3, r6
        getmember
        storeregister 7
        typeof
        push "string"
        strictequals
        not
        if unwrap_next
        push r3, r6, 2, 1, r7, "substr"
        callmethod
        setmember
unwrap_next:
        push r6
        increment
        storeregister 6
        pop
        jump unwrap_loop
unwrap_done:
        push r5, r2
        getmember
        storeregister 7                 ; the method
        pop
        push r4
        not
        if attached
        push null
        storeregister 5
        pop
attached:
        push r3, r5, 2, r7, "apply"
        callmethod
        return
call_end:
        setvariable

        push "Call"
        getvariable
        push null, "asCall", 3, "flash"
        getvariable
        push "external"
        getmember
        push "ExternalInterface"
        getmember
        push "addCallback"
        callmethod
        pop

        function2 "" regs 2 flags suppress_this, suppress_arguments, suppress_super params 1:path end get_end
        push r1, 1, "Walk"
        callfunction
        return
get_end:
        push null, "asGet", 3, "flash"
        getvariable
        push "external"
        getmember
        push "ExternalInterface"
        getmember
        push "addCallback"
        callmethod
        pop

        function2 "" regs 2 flags suppress_this, suppress_arguments, suppress_super params 1:path end type_end
        push r1, 1, "Walk"
        callfunction
        typeof
        return
type_end:
        push null, "asType", 3, "flash"
        getvariable
        push "external"
        getmember
        push "ExternalInterface"
        getmember
        push "addCallback"
        callmethod
        pop
        stop
