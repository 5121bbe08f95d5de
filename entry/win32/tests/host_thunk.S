# Windows (i386): calls a plug-in export the way a host does, in the host
# framework's register convention or in stdcall, under an exception frame of
# its own, as a host's try/except would put there.
#
#   int vz_host_call(const void* fn, const uint32_t* args, int count,
#                    VzOutcome* out, int registerConvention)
#
# Register convention: args[0..2] in EAX, EDX, ECX (args must hold at least
# three values), the rest pushed left to right. stdcall: all pushed right to
# left. Either way the callee removes what was pushed; out->stackDelta is
# ESP after the call minus ESP before the pushes. Returns 1 when the call
# returned, 0 when it raised a structured exception (out->code and
# out->info0/info1 then hold its code and first two parameters).
        .intel_syntax noprefix
        .data
        .balign 4
vz_saved_esp:   .long 0
vz_saved_ebp:   .long 0

        .text
        .globl  _vz_host_call
        .def    _vz_host_call; .scl 2; .type 32; .endef
_vz_host_call:
        push    ebp
        mov     ebp, esp
        push    ebx
        push    esi
        push    edi
        push    OFFSET vz_host_handler          # exception registration record
        push    DWORD PTR fs:[0]
        mov     DWORD PTR fs:[0], esp
        mov     DWORD PTR [vz_saved_esp], esp
        mov     DWORD PTR [vz_saved_ebp], ebp

        mov     esi, [ebp+12]                   # args
        mov     ecx, [ebp+16]                   # count
        cmp     DWORD PTR [ebp+24], 0
        je      .Lstdcall
        mov     ebx, 3
.Lpush_register:
        cmp     ebx, ecx
        jge     .Lload_register
        push    DWORD PTR [esi+ebx*4]
        inc     ebx
        jmp     .Lpush_register
.Lload_register:
        mov     eax, [esi]
        mov     edx, [esi+4]
        mov     ecx, [esi+8]
        jmp     .Lcall
.Lstdcall:
        mov     ebx, ecx
.Lpush_stdcall:
        test    ebx, ebx
        jz      .Lcall
        dec     ebx
        push    DWORD PTR [esi+ebx*4]
        jmp     .Lpush_stdcall

.Lcall:
        mov     ebx, 0x5EB05EB0                 # the callee must keep these
        mov     esi, 0x5E515E51
        mov     edi, 0x5ED15ED1
        call    DWORD PTR [ebp+8]
        mov     edx, [ebp+20]                   # out
        mov     [edx], eax
        mov     ecx, esp
        sub     ecx, DWORD PTR [vz_saved_esp]
        mov     [edx+4], ecx
        mov     [edx+20], ebx
        mov     [edx+24], esi
        mov     [edx+28], edi
        mov     esp, DWORD PTR [vz_saved_esp]
        pop     DWORD PTR fs:[0]
        add     esp, 4
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        mov     eax, 1
        ret

.Lrecovered:
        mov     esp, DWORD PTR [vz_saved_esp]
        mov     ebp, DWORD PTR [vz_saved_ebp]
        pop     DWORD PTR fs:[0]
        add     esp, 4
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        xor     eax, eax
        ret

# The frame's handler (record, frame, context, dispatcher context): takes
# every exception, unwinds the frames above its own and resumes the caller.
vz_host_handler:
        mov     eax, [esp+4]                    # EXCEPTION_RECORD
        test    DWORD PTR [eax+4], 6            # unwinding: nothing to do
        jnz     .Lcontinue_search
        mov     edx, DWORD PTR [vz_saved_ebp]
        mov     edx, [edx+20]                   # out
        mov     ecx, [eax]                      # ExceptionCode
        mov     [edx+8], ecx
        mov     ecx, [eax+16]                   # NumberParameters
        cmp     ecx, 1
        jb      .Lunwind
        mov     ecx, [eax+20]
        mov     [edx+12], ecx
        cmp     DWORD PTR [eax+16], 2
        jb      .Lunwind
        mov     ecx, [eax+24]
        mov     [edx+16], ecx
.Lunwind:
        push    0
        push    eax
        push    OFFSET .Lrecovered
        push    DWORD PTR [esp+20]              # our registration record
        call    _RtlUnwind@16
        jmp     .Lrecovered
.Lcontinue_search:
        mov     eax, 1
        ret
