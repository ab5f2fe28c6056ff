#!/usr/bin/env perl
# Refuses `co_await` as an operand of the conditional operator (`c ? co_await a : b`,
# `c ? a : co_await b`): GCC 12 destroys the awaited temporary while the result still refers to
# it. Await in a plain statement, then branch. Usage: await-in-conditional.pl FILE...
use strict;
use warnings;

my $reason = 'co_await inside ?: (GCC 12 frees the awaited temporary too early: await in a plain statement, then branch)';
my $found = 0;

for my $file (@ARGV) {
    open(my $fh, '<', $file) or die "$file: $!\n";
    local $/;
    my $text = <$fh>;
    close $fh;

    # Blank out comments and literals, keeping line breaks so line numbers stay right.
    my $blank = sub { my $s = shift; $s =~ s/[^\n]/ /g; $s };
    $text =~ s{
        ( //[^\n]*
        | /\*.*?\*/
        | R"([^(\s]{0,16})\(.*?\)\2"
        | "(?:\\.|[^"\\\n])*"
        | '(?:\\.|[^'\\\n])*'
        )
    }{ $blank->($1) }gsex;

    while ($text =~ /(\?|(?<!:):(?!:))\s*co_await\b/g) {
        my $at = $-[1];
        if ($1 eq ':') {
            # A label (`case X:`, `default:`) or a range-for is not the conditional operator.
            my $before = substr($text, 0, $at);
            my ($stmt) = $before =~ /([^;{}]*)\z/;
            next if $stmt =~ /^\s*(?:case\b|default\s*\z|public\b|private\b|protected\b|\w+\s*\z)/;
            next if $stmt =~ /\bfor\s*\(/;
        }
        my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
        print "$file:$line: $reason\n";
        $found = 1;
    }
}
exit $found;
