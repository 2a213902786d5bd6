#!/usr/bin/perl
# make_mmdb.pl OUT IP_VERSION NETWORK=COUNTRY,CODE,CITY,LAT,LON ...
# Writes a small city database; empty fields are left out of the record.
use strict;
use warnings;
use MaxMind::DB::Writer::Tree;

my ($out, $ipv, @rows) = @ARGV;
my %types = (country => 'map', names => 'map', en => 'utf8_string', iso_code => 'utf8_string',
             city => 'map', location => 'map', latitude => 'double', longitude => 'double');
my $tree = MaxMind::DB::Writer::Tree->new(
  ip_version => $ipv, record_size => 24, database_type => 'Test-City',
  languages => ['en'], description => { en => 'test' },
  map_key_type_callback => sub { $types{ $_[0] } },
  remove_reserved_networks => 0);
for my $row (@rows) {
  my ($net, $fields) = split /=/, $row, 2;
  my ($country, $code, $city, $lat, $lon) = split /,/, $fields, -1;
  my %rec;
  $rec{country}{names}{en} = $country if length $country;
  $rec{country}{iso_code} = $code if length $code;
  $rec{city}{names}{en} = $city if length $city;
  $rec{location}{latitude} = $lat + 0 if length $lat;
  $rec{location}{longitude} = $lon + 0 if length $lon;
  $tree->insert_network($net, \%rec);
}
open my $fh, '>:raw', $out or die "$out: $!";
$tree->write_tree($fh);
close $fh;
