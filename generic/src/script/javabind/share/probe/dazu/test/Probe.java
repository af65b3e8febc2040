// Probe: a class the binding's tests make and call through the wrappers.
package dazu.test;

public class Probe {
    public String text;  // from the three-argument constructor
    public boolean flag; // likewise
    public int number;   // likewise

    public Probe(String text, boolean flag, int number) {
        this.text = text;
        this.flag = flag;
        this.number = number;
    }

    public String getText() {
        return text;
    }

    public int echo(int x) {
        return x;
    }

    public int sum4(int a, int b, int c, int d) {
        return a + b + c + d;
    }

    public int fail(int code) {
        throw new IllegalStateException("probe failure " + code);
    }

    public static String currentThreadName() {
        return Thread.currentThread().getName();
    }
}
