// QeStopPoints: makes a world's class stoppable. A stop (QeSandbox.stop) is
// thrown into the script's thread where it runs, and a script that catches
// every Throwable in a loop would take it and go on for ever, holding the
// browser's thread. So every exception handler of the class is entered
// through a small stub added at the end of its method's code, which asks
// QeSandbox.pass first: on a thread being stopped it throws the stop again,
// past the handler, and the call unwinds to the browser. Nothing else of the
// class changes (no offset of its code moves); a handler that only releases a
// synchronized block's monitor and throws on is left as it is.
//
// The class file is read as the Java virtual machine specification lays it
// out; a file this cannot read, or a method the stubs would make too long,
// is refused as a malformed class.
package dazu.diri;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

final class QeStopPoints {
    private static final int MAX_CODE = 65535;       // bytes of a method's code at most

    private final ByteBuffer in;                          // the class file being read
    private final ByteArrayOutputStream newPool = new ByteArrayOutputStream(); // entries added
    private final Map<String, Integer> utf8 = new HashMap<>();    // text -> its pool index
    private final Map<Integer, String> texts = new HashMap<>();   // pool index -> Utf8 text
    private final Map<String, Integer> classes = new HashMap<>(); // class name -> Class index
    private final Map<Integer, Integer> classNames = new HashMap<>(); // Class index -> name index
    private int poolCount;  // entries of the pool, the added ones too (index of the next)
    private int thisClass;  // the Class entry of the class
    private int passMethod; // the Methodref of QeSandbox.pass, once added

    private QeStopPoints(byte[] bytes) {
        in = ByteBuffer.wrap(bytes);
    }

    // The class file with its handlers entered through QeSandbox.pass.
    static byte[] rewrite(byte[] bytes) {
        try {
            return new QeStopPoints(bytes).run();
        } catch (RuntimeException | IOException e) {
            throw new ClassFormatError("unreadable class: " + e);
        }
    }

    private byte[] run() throws IOException {
        if (in.getInt() != 0xCAFEBABE) throw new ClassFormatError("not a class file");
        in.getInt(); // the version
        final int poolStart = in.position();
        readPool();
        final byte[] pool = Arrays.copyOfRange(in.array(), poolStart + 2, in.position());
        final int access = u2();
        thisClass = u2();
        final int superClass = u2();
        final int interfaces = u2();
        final byte[] interfaceList = bytes(2 * interfaces);

        ByteArrayOutputStream body = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(body);
        out.writeShort(access);
        out.writeShort(thisClass);
        out.writeShort(superClass);
        out.writeShort(interfaces);
        out.write(interfaceList);
        copyMembers(out, false); // fields
        copyMembers(out, true);  // methods
        final int attributes = u2();
        out.writeShort(attributes);
        for (int i = 0; i < attributes; ++i)
            copyAttribute(out);
        if (in.hasRemaining()) throw new ClassFormatError("bytes after the class");

        if (poolCount > 0xFFFF) throw new ClassFormatError("constant pool full");
        ByteArrayOutputStream whole = new ByteArrayOutputStream();
        DataOutputStream w = new DataOutputStream(whole);
        w.write(in.array(), 0, poolStart);
        w.writeShort(poolCount);
        w.write(pool);
        w.write(newPool.toByteArray());
        w.write(body.toByteArray());
        return whole.toByteArray();
    }

    // ---- reading ----

    private int u1() {
        return in.get() & 0xFF;
    }

    private int u2() {
        return in.getShort() & 0xFFFF;
    }

    private byte[] bytes(int n) {
        byte[] b = new byte[n];
        in.get(b);
        return b;
    }

    private void readPool() {
        poolCount = u2();
        for (int i = 1; i < poolCount; ++i) {
            final int tag = u1();
            switch (tag) {
            case 1: { // Utf8
                final int n = u2();
                String text = new String(bytes(n), java.nio.charset.StandardCharsets.ISO_8859_1);
                texts.put(i, text);
                utf8.putIfAbsent(text, i);
                break;
            }
            case 7: // Class
                classNames.put(i, u2());
                break;
            case 8: case 16: case 19: case 20: // String, MethodType, Module, Package
                in.position(in.position() + 2);
                break;
            case 15: // MethodHandle
                in.position(in.position() + 3);
                break;
            case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18:
                in.position(in.position() + 4);
                break;
            case 5: case 6: // Long, Double: two entries
                in.position(in.position() + 8);
                ++i;
                break;
            default:
                throw new ClassFormatError("constant tag " + tag);
            }
        }
        for (Map.Entry<Integer, Integer> c : classNames.entrySet())
            classes.putIfAbsent(texts.get(c.getValue()), c.getKey());
    }

    // ---- entries added to the pool ----

    private int addUtf8(String text) throws IOException {
        Integer known = utf8.get(text);
        if (known != null) return known;
        // Texts hold the file's own bytes, one char a byte.
        final byte[] raw = text.getBytes(java.nio.charset.StandardCharsets.ISO_8859_1);
        DataOutputStream out = new DataOutputStream(newPool);
        out.writeByte(1);
        out.writeShort(raw.length);
        out.write(raw);
        utf8.put(text, poolCount);
        return poolCount++;
    }

    private int addEntry(int tag, int a, int b) throws IOException {
        DataOutputStream out = new DataOutputStream(newPool);
        out.writeByte(tag);
        out.writeShort(a);
        if (b >= 0) out.writeShort(b);
        return poolCount++;
    }

    private int classEntry(String name) throws IOException {
        Integer known = classes.get(name);
        if (known != null) return known;
        final int index = addEntry(7, addUtf8(name), -1);
        classes.put(name, index);
        return index;
    }

    private int passMethod() throws IOException {
        if (passMethod == 0) {
            final int owner = classEntry("dazu/diri/QeSandbox");
            final int nameAndType = addEntry(12, addUtf8("pass"),
                                             addUtf8("(Ljava/lang/Throwable;)Ljava/lang/Throwable;"));
            passMethod = addEntry(10, owner, nameAndType);
        }
        return passMethod;
    }

    // ---- members and attributes ----

    private void copyMembers(DataOutputStream out, boolean methods) throws IOException {
        final int count = u2();
        out.writeShort(count);
        for (int m = 0; m < count; ++m) {
            final int access = u2(), name = u2(), descriptor = u2(), attributes = u2();
            out.writeShort(access);
            out.writeShort(name);
            out.writeShort(descriptor);
            out.writeShort(attributes);
            for (int a = 0; a < attributes; ++a) {
                final int attrName = u2();
                final int length = in.getInt();
                final byte[] data = bytes(length);
                byte[] kept = data;
                if (methods && "Code".equals(texts.get(attrName)))
                    kept = rewriteCode(data, (access & 0x0008) != 0, texts.get(name),
                                       texts.get(descriptor));
                out.writeShort(attrName);
                out.writeInt(kept.length);
                out.write(kept);
            }
        }
    }

    private void copyAttribute(DataOutputStream out) throws IOException {
        out.writeShort(u2());
        final int length = in.getInt();
        out.writeInt(length);
        out.write(bytes(length));
    }

    // One exception handler whose entry goes through a stub.
    private static final class Stub {
        int handler;     // the handler's own offset
        int catchType;   // its Class entry, 0 for any
        int at;          // the stub's offset
        byte[][] frame;  // the handler's frame: locals then stack, null without frames
        int locals;      // how many of frame are locals
    }

    private byte[] rewriteCode(byte[] data, boolean isStatic, String name, String descriptor)
            throws IOException {
        ByteBuffer code = ByteBuffer.wrap(data);
        final int maxStack = code.getShort() & 0xFFFF, maxLocals = code.getShort() & 0xFFFF;
        final int length = code.getInt();
        final byte[] instructions = new byte[length];
        code.get(instructions);
        final int handlers = code.getShort() & 0xFFFF;
        final int[][] table = new int[handlers][4];
        for (int[] row : table)
            for (int k = 0; k < 4; ++k)
                row[k] = code.getShort() & 0xFFFF;
        final int attributes = code.getShort() & 0xFFFF;
        final List<byte[]> attrs = new ArrayList<>();
        final List<Integer> attrNames = new ArrayList<>();
        int stackMap = -1;
        for (int a = 0; a < attributes; ++a) {
            final int attrName = code.getShort() & 0xFFFF;
            final byte[] body = new byte[code.getInt()];
            code.get(body);
            if ("StackMapTable".equals(texts.get(attrName))) stackMap = a;
            attrNames.add(attrName);
            attrs.add(body);
        }
        Map<Integer, byte[][]> frames = new HashMap<>();
        Map<Integer, Integer> frameLocals = new HashMap<>();
        int lastFrame = -1;
        // A method without a stack map is checked by inference (older
        // classes), and its stubs need no frames.
        if (stackMap >= 0)
            lastFrame = readFrames(attrs.get(stackMap), isStatic, name, descriptor, frames, frameLocals);

        // One stub a (handler, type) pair, after the code.
        List<Stub> stubs = new ArrayList<>();
        ByteArrayOutputStream added = new ByteArrayOutputStream();
        DataOutputStream stubCode = new DataOutputStream(added);
        for (int[] row : table) {
            if (releasesMonitor(instructions, row[2])) continue;
            Stub stub = null;
            for (Stub s : stubs)
                if (s.handler == row[2] && s.catchType == row[3]) stub = s;
            if (stub == null) {
                stub = new Stub();
                stub.handler = row[2];
                stub.catchType = row[3];
                stub.at = length + added.size();
                stub.frame = frames.get(row[2]);
                if (stackMap >= 0 && stub.frame == null)
                    throw new ClassFormatError("handler without a frame");
                stub.locals = stub.frame == null ? 0 : frameLocals.get(row[2]);
                stubCode.writeByte(0xB8); // invokestatic QeSandbox.pass
                stubCode.writeShort(passMethod());
                final int cast = castTo(stub);
                if (cast != 0) {
                    stubCode.writeByte(0xC0); // checkcast to what the handler expects
                    stubCode.writeShort(cast);
                }
                stubCode.writeByte(0xC8); // goto_w the handler
                stubCode.writeInt(stub.handler - (length + added.size() - 1));
                stubs.add(stub);
            }
            row[2] = stub.at;
        }
        if (stubs.isEmpty()) return data;
        if (length + added.size() > MAX_CODE) throw new ClassFormatError(name + " too long");
        if (stackMap >= 0) attrs.set(stackMap, withStubFrames(attrs.get(stackMap), lastFrame, stubs));

        ByteArrayOutputStream result = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(result);
        out.writeShort(Math.max(maxStack, 1));
        out.writeShort(maxLocals);
        out.writeInt(length + added.size());
        out.write(instructions);
        out.write(added.toByteArray());
        out.writeShort(handlers);
        for (int[] row : table)
            for (int k = 0; k < 4; ++k)
                out.writeShort(row[k]);
        out.writeShort(attributes);
        for (int a = 0; a < attributes; ++a) {
            out.writeShort(attrNames.get(a));
            out.writeInt(attrs.get(a).length);
            out.write(attrs.get(a));
        }
        return result.toByteArray();
    }

    // The Class entry the stub casts pass's result to: the type the handler's
    // frame holds on its stack (the catch type without frames); 0 for
    // Throwable itself.
    private int castTo(Stub stub) throws IOException {
        int type = stub.catchType;
        if (stub.frame != null && stub.frame.length > stub.locals) {
            final byte[] item = stub.frame[stub.locals];
            if (item[0] != 7) return 0; // not an object type: nothing to cast to
            type = ((item[1] & 0xFF) << 8) | (item[2] & 0xFF);
        }
        if (type == 0) return 0;
        Integer nameIndex = classNames.get(type);
        if (nameIndex != null && "java/lang/Throwable".equals(texts.get(nameIndex))) return 0;
        return type;
    }

    // Whether the handler at offset is a synchronized block's: it keeps the
    // exception, releases the monitor and throws the exception on
    // (astore, aload, monitorexit, aload, athrow).
    private static boolean releasesMonitor(byte[] code, int at) {
        int[] lengths = new int[4];
        int pos = at;
        for (int step = 0; step < 4; ++step) {
            if (pos >= code.length) return false;
            final int op = code[pos] & 0xFF;
            final boolean store = op == 0x3A || (op >= 0x4B && op <= 0x4E);
            final boolean load = op == 0x19 || (op >= 0x2A && op <= 0x2D);
            if ((step == 0 && !store) || (step == 1 && !load) || (step == 3 && !load)) return false;
            if (step == 2 && op != 0xC3) return false;
            pos += op == 0x3A || op == 0x19 ? 2 : 1;
        }
        return pos < code.length && (code[pos] & 0xFF) == 0xBF;
    }

    // ---- frames ----

    // The verification type of a field descriptor at pos[0] (moved past it),
    // as a stack map writes it; null for void.
    private byte[] typeOf(String descriptor, int[] pos) throws IOException {
        final int start = pos[0];
        char c = descriptor.charAt(pos[0]++);
        switch (c) {
        case 'Z': case 'B': case 'C': case 'S': case 'I':
            return new byte[] {1};
        case 'F':
            return new byte[] {2};
        case 'D':
            return new byte[] {3};
        case 'J':
            return new byte[] {4};
        case 'V':
            return null;
        case '[':
            while (descriptor.charAt(pos[0]) == '[')
                ++pos[0];
            if (descriptor.charAt(pos[0]) == 'L') pos[0] = descriptor.indexOf(';', pos[0]);
            ++pos[0];
            return objectType(classEntry(descriptor.substring(start, pos[0])));
        case 'L': {
            final int end = descriptor.indexOf(';', pos[0]);
            final String name = descriptor.substring(pos[0], end);
            pos[0] = end + 1;
            return objectType(classEntry(name));
        }
        default:
            throw new ClassFormatError("descriptor " + descriptor);
        }
    }

    private static byte[] objectType(int index) {
        return new byte[] {7, (byte) (index >> 8), (byte) index};
    }

    private static byte[] readType(ByteBuffer b) {
        final int tag = b.get() & 0xFF;
        if (tag == 7 || tag == 8) return new byte[] {(byte) tag, b.get(), b.get()};
        if (tag > 8) throw new ClassFormatError("verification type " + tag);
        return new byte[] {(byte) tag};
    }

    // Reads the stack map into the frame (locals then stack) at each offset,
    // and how many of each frame are locals; the offset of the last frame, -1
    // for none.
    private int readFrames(byte[] table, boolean isStatic, String name, String descriptor,
                           Map<Integer, byte[][]> frames, Map<Integer, Integer> frameLocals)
            throws IOException {
        List<byte[]> locals = new ArrayList<>();
        if (!isStatic)
            locals.add("<init>".equals(name) && !thisIsObject() ? new byte[] {6}
                                                               : objectType(thisClass));
        int[] pos = {1};
        while (descriptor.charAt(pos[0]) != ')')
            locals.add(typeOf(descriptor, pos));
        ByteBuffer b = ByteBuffer.wrap(table);
        final int count = b.getShort() & 0xFFFF;
        int offset = -1;
        for (int f = 0; f < count; ++f) {
            final int type = b.get() & 0xFF;
            List<byte[]> stack = new ArrayList<>();
            int delta;
            if (type < 64) {
                delta = type;
            } else if (type < 128) {
                delta = type - 64;
                stack.add(readType(b));
            } else if (type == 247) {
                delta = b.getShort() & 0xFFFF;
                stack.add(readType(b));
            } else if (type >= 248 && type <= 251) {
                delta = b.getShort() & 0xFFFF;
                for (int k = 0; k < 251 - type; ++k)
                    locals.remove(locals.size() - 1);
            } else if (type >= 252 && type <= 254) {
                delta = b.getShort() & 0xFFFF;
                for (int k = 0; k < type - 251; ++k)
                    locals.add(readType(b));
            } else if (type == 255) {
                delta = b.getShort() & 0xFFFF;
                locals = new ArrayList<>();
                for (int k = b.getShort() & 0xFFFF; k > 0; --k)
                    locals.add(readType(b));
                for (int k = b.getShort() & 0xFFFF; k > 0; --k)
                    stack.add(readType(b));
            } else {
                throw new ClassFormatError("frame type " + type);
            }
            offset = offset < 0 ? delta : offset + delta + 1;
            List<byte[]> all = new ArrayList<>(locals);
            all.addAll(stack);
            frames.put(offset, all.toArray(new byte[0][]));
            frameLocals.put(offset, locals.size());
        }
        return offset;
    }

    private boolean thisIsObject() {
        Integer nameIndex = classNames.get(thisClass);
        return nameIndex != null && "java/lang/Object".equals(texts.get(nameIndex));
    }

    // The stack map with a full frame for each stub, after the method's own.
    private static byte[] withStubFrames(byte[] table, int lastFrame, List<Stub> stubs)
            throws IOException {
        ByteArrayOutputStream result = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(result);
        final int count = ((table[0] & 0xFF) << 8) | (table[1] & 0xFF);
        out.writeShort(count + stubs.size());
        out.write(table, 2, table.length - 2);
        int previous = lastFrame;
        for (Stub s : stubs) {
            out.writeByte(255);
            out.writeShort(previous < 0 ? s.at : s.at - previous - 1);
            out.writeShort(s.locals);
            for (int k = 0; k < s.locals; ++k)
                out.write(s.frame[k]);
            out.writeShort(s.frame.length - s.locals);
            for (int k = s.locals; k < s.frame.length; ++k)
                out.write(s.frame[k]);
            previous = s.at;
        }
        return result.toByteArray();
    }
}
