/*
 * Lets T-SQL expressions run on PostgreSQL by defining functions under SQL Server's names, plus
 * vel_ helpers. Text and numeric overloads of the date functions turn their argument into a
 * timestamp through vel_ts and pass it to a timestamp overload, which does the work. There
 * vel_part first reduces the spelling of a date part to one code, so 'yy' and 'year' both take the
 * 'y' branch, and a spelling it does not know ends in the error of vel_bad_part. datediff is
 * datediff_big narrowed to integer. InstallCompatibility runs the script in one transaction under
 * an advisory lock, so a failure part way leaves nothing behind.
 */
#pragma once
// The T-SQL functions and the text `+` operator created in the suite's
// schema of a PostgreSQL database (see VelPgConnection). Raise the version
// when this text changes: every connection compares it on open.
//
// Dates follow SQL Server: a number used as a date counts days from
// 1900-01-01 (day 0), date parts take SQL Server's names and abbreviations,
// weeks start on Sunday (DATEFIRST 7) and names are those of us_english.
static const int VelPgCompatVersion = 2;

// Must stay runnable over an older copy of itself: functions use CREATE OR REPLACE, which cannot
// change a return type or rename a parameter, and CREATE OPERATOR has no such form, hence the
// guarded DO blocks. PostgreSQL checks SQL function bodies on creation, so helpers come before
// their callers. A question mark outside quotes and comments would count as a parameter and make
// Run throw. The number in velmor_compat_version must equal VelPgCompatVersion, or every open runs
// the script again. Week example: 1900-01-01 is a Monday (dow 1), so January 6 gives (6+1-1)/7+1 =
// 1 and Sunday January 7 gives 2.
static const char* const VelPgCompatSql = R"SQL(
CREATE EXTENSION IF NOT EXISTS citext;

CREATE OR REPLACE FUNCTION vel_ts(d text) RETURNS timestamp LANGUAGE sql STABLE AS
$$ SELECT CASE WHEN d IS NULL OR btrim(d) = '' THEN NULL ELSE replace(d, '/', '-')::timestamp END $$;
-- A number as a date: days (with their fraction) since 1900-01-01.
CREATE OR REPLACE FUNCTION vel_ts(n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT timestamp '1900-01-01' + n * interval '1 day' $$;

CREATE OR REPLACE FUNCTION vel_unsupported(what text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS
$$ BEGIN RAISE EXCEPTION '不支持的 SQL 语法：%', what; END $$;

CREATE OR REPLACE FUNCTION vel_bad_part(p text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS
$$ BEGIN RAISE EXCEPTION '不支持的 SQL 语法：日期部分 %', p; END $$;

CREATE OR REPLACE FUNCTION vel_part(p text) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE lower(p)
    WHEN 'yyyy' THEN 'y' WHEN 'yy' THEN 'y' WHEN 'year' THEN 'y'
    WHEN 'q' THEN 'q' WHEN 'qq' THEN 'q' WHEN 'quarter' THEN 'q'
    WHEN 'm' THEN 'm' WHEN 'mm' THEN 'm' WHEN 'month' THEN 'm'
    WHEN 'dy' THEN 'dy' WHEN 'y' THEN 'dy' WHEN 'dayofyear' THEN 'dy'
    WHEN 'd' THEN 'd' WHEN 'dd' THEN 'd' WHEN 'day' THEN 'd'
    WHEN 'dw' THEN 'dw' WHEN 'w' THEN 'dw' WHEN 'weekday' THEN 'dw'
    WHEN 'wk' THEN 'wk' WHEN 'ww' THEN 'wk' WHEN 'week' THEN 'wk'
    WHEN 'isowk' THEN 'isowk' WHEN 'isoww' THEN 'isowk' WHEN 'iso_week' THEN 'isowk'
    WHEN 'hh' THEN 'h' WHEN 'h' THEN 'h' WHEN 'hour' THEN 'h'
    WHEN 'mi' THEN 'n' WHEN 'n' THEN 'n' WHEN 'minute' THEN 'n'
    WHEN 'ss' THEN 's' WHEN 's' THEN 's' WHEN 'second' THEN 's'
    WHEN 'ms' THEN 'ms' WHEN 'millisecond' THEN 'ms'
    WHEN 'mcs' THEN 'mcs' WHEN 'microsecond' THEN 'mcs'
    WHEN 'ns' THEN 'ns' WHEN 'nanosecond' THEN 'ns'
    ELSE NULL END $$;

CREATE OR REPLACE FUNCTION datepart(p text, d timestamp) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT CASE vel_part(p)
    WHEN 'y' THEN extract(year FROM d)::integer
    WHEN 'q' THEN extract(quarter FROM d)::integer
    WHEN 'm' THEN extract(month FROM d)::integer
    WHEN 'dy' THEN extract(doy FROM d)::integer
    WHEN 'd' THEN extract(day FROM d)::integer
    WHEN 'dw' THEN extract(dow FROM d)::integer + 1
    WHEN 'wk' THEN ((extract(doy FROM d)::integer + extract(dow FROM date_trunc('year', d))::integer - 1) / 7) + 1
    WHEN 'isowk' THEN extract(week FROM d)::integer
    WHEN 'h' THEN extract(hour FROM d)::integer
    WHEN 'n' THEN extract(minute FROM d)::integer
    WHEN 's' THEN floor(extract(second FROM d))::integer
    WHEN 'ms' THEN floor(extract(milliseconds FROM d))::integer % 1000
    WHEN 'mcs' THEN extract(microseconds FROM d)::integer % 1000000
    WHEN 'ns' THEN (extract(microseconds FROM d)::integer % 1000000) * 1000
    ELSE vel_bad_part(p) END $$;
CREATE OR REPLACE FUNCTION datepart(p text, d text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datepart(p, vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION datepart(p text, d numeric) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datepart(p, vel_ts(d)) $$;

CREATE OR REPLACE FUNCTION datename(p text, d timestamp) RETURNS text LANGUAGE sql STABLE AS
$$ SELECT CASE vel_part(p)
    WHEN 'm' THEN to_char(d, 'FMMonth')
    WHEN 'dw' THEN to_char(d, 'FMDay')
    ELSE datepart(p, d)::text END $$;
CREATE OR REPLACE FUNCTION datename(p text, d text) RETURNS text LANGUAGE sql STABLE AS
$$ SELECT datename(p, vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION datename(p text, d numeric) RETURNS text LANGUAGE sql STABLE AS
$$ SELECT datename(p, vel_ts(d)) $$;

CREATE OR REPLACE FUNCTION dateadd(p text, n numeric, d timestamp) RETURNS timestamp LANGUAGE sql STABLE AS
$$ SELECT CASE vel_part(p)
    WHEN 'y' THEN d + trunc(n)::integer * interval '1 year'
    WHEN 'q' THEN d + trunc(n)::integer * interval '3 months'
    WHEN 'm' THEN d + trunc(n)::integer * interval '1 month'
    WHEN 'dy' THEN d + trunc(n)::integer * interval '1 day'
    WHEN 'd' THEN d + trunc(n)::integer * interval '1 day'
    WHEN 'dw' THEN d + trunc(n)::integer * interval '1 day'
    WHEN 'wk' THEN d + trunc(n)::integer * interval '7 days'
    WHEN 'h' THEN d + trunc(n)::integer * interval '1 hour'
    WHEN 'n' THEN d + trunc(n)::integer * interval '1 minute'
    WHEN 's' THEN d + trunc(n)::integer * interval '1 second'
    WHEN 'ms' THEN d + trunc(n)::integer * interval '1 millisecond'
    WHEN 'mcs' THEN d + trunc(n)::integer * interval '1 microsecond'
    ELSE d + vel_bad_part(p) * interval '1 day' END $$;
CREATE OR REPLACE FUNCTION dateadd(p text, n numeric, d text) RETURNS timestamp LANGUAGE sql STABLE AS
$$ SELECT dateadd(p, n, vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION dateadd(p text, n numeric, d numeric) RETURNS timestamp LANGUAGE sql STABLE AS
$$ SELECT dateadd(p, n, vel_ts(d)) $$;

-- SQL Server counts the boundaries of the part crossed between a and b.
CREATE OR REPLACE FUNCTION datediff_big(p text, a timestamp, b timestamp) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT CASE vel_part(p)
    WHEN 'y' THEN (extract(year FROM b) - extract(year FROM a))::bigint
    WHEN 'q' THEN ((extract(year FROM b) * 4 + extract(quarter FROM b)) - (extract(year FROM a) * 4 + extract(quarter FROM a)))::bigint
    WHEN 'm' THEN ((extract(year FROM b) * 12 + extract(month FROM b)) - (extract(year FROM a) * 12 + extract(month FROM a)))::bigint
    WHEN 'dy' THEN (b::date - a::date)
    WHEN 'd' THEN (b::date - a::date)
    WHEN 'dw' THEN (b::date - a::date)
    WHEN 'wk' THEN ((b::date - extract(dow FROM b)::integer) - (a::date - extract(dow FROM a)::integer)) / 7
    WHEN 'isowk' THEN ((b::date - extract(isodow FROM b)::integer) - (a::date - extract(isodow FROM a)::integer)) / 7
    WHEN 'h' THEN (extract(epoch FROM date_trunc('hour', b) - date_trunc('hour', a)) / 3600)::bigint
    WHEN 'n' THEN (extract(epoch FROM date_trunc('minute', b) - date_trunc('minute', a)) / 60)::bigint
    WHEN 's' THEN extract(epoch FROM date_trunc('second', b) - date_trunc('second', a))::bigint
    WHEN 'ms' THEN (extract(epoch FROM date_trunc('milliseconds', b) - date_trunc('milliseconds', a)) * 1000)::bigint
    WHEN 'mcs' THEN (extract(epoch FROM b - a) * 1000000)::bigint
    ELSE vel_bad_part(p) END $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a text, b text) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b)) $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a timestamp, b text) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, a, vel_ts(b)) $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a text, b timestamp) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), b) $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a numeric, b timestamp) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), b) $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a timestamp, b numeric) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, a, vel_ts(b)) $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a numeric, b text) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b)) $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a text, b numeric) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b)) $$;
CREATE OR REPLACE FUNCTION datediff_big(p text, a numeric, b numeric) RETURNS bigint LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b)) $$;
-- DATEDIFF overflows beyond an integer, as in SQL Server.
CREATE OR REPLACE FUNCTION datediff(p text, a timestamp, b timestamp) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, a, b)::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a text, b text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b))::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a timestamp, b text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, a, vel_ts(b))::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a text, b timestamp) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), b)::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a numeric, b timestamp) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), b)::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a timestamp, b numeric) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, a, vel_ts(b))::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a numeric, b text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b))::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a text, b numeric) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b))::integer $$;
CREATE OR REPLACE FUNCTION datediff(p text, a numeric, b numeric) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff_big(p, vel_ts(a), vel_ts(b))::integer $$;

CREATE OR REPLACE FUNCTION year(d timestamp) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT extract(year FROM d)::integer $$;
CREATE OR REPLACE FUNCTION year(d text) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT year(vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION year(d numeric) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT year(vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION month(d timestamp) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT extract(month FROM d)::integer $$;
CREATE OR REPLACE FUNCTION month(d text) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT month(vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION month(d numeric) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT month(vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION day(d timestamp) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT extract(day FROM d)::integer $$;
CREATE OR REPLACE FUNCTION day(d text) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT day(vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION day(d numeric) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT day(vel_ts(d)) $$;

CREATE OR REPLACE FUNCTION eomonth(d timestamp, n integer DEFAULT 0) RETURNS date LANGUAGE sql STABLE AS
$$ SELECT (date_trunc('month', d) + (n + 1) * interval '1 month' - interval '1 day')::date $$;
CREATE OR REPLACE FUNCTION eomonth(d text, n integer DEFAULT 0) RETURNS date LANGUAGE sql STABLE AS
$$ SELECT eomonth(vel_ts(d), n) $$;
CREATE OR REPLACE FUNCTION datefromparts(y integer, m integer, d integer) RETURNS date LANGUAGE sql IMMUTABLE AS
$$ SELECT make_date(y, m, d) $$;

-- datetime + n and datetime - n move by days.
CREATE OR REPLACE FUNCTION vel_ts_plus(d timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT d + n * interval '1 day' $$;
CREATE OR REPLACE FUNCTION vel_ts_minus(d timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT d - n * interval '1 day' $$;
DO $$ BEGIN
  CREATE OPERATOR + (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = vel_ts_plus);
EXCEPTION WHEN duplicate_function OR duplicate_object THEN NULL; END $$;
DO $$ BEGIN
  CREATE OPERATOR - (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = vel_ts_minus);
EXCEPTION WHEN duplicate_function OR duplicate_object THEN NULL; END $$;

-- CONVERT(text type, date, style): every date and time style of SQL Server.
CREATE OR REPLACE FUNCTION vel_style(x timestamp, s integer) RETURNS text LANGUAGE plpgsql STABLE AS
$$ DECLARE
  mon_dd text := to_char(x, 'Mon ') || lpad(to_char(x, 'FMDD'), 2);
  h12 text := lpad(to_char(x, 'FMHH12'), 2);
  ms text := to_char(x, 'MS');
BEGIN
  IF x IS NULL OR s IS NULL THEN RETURN NULL; END IF;
  RETURN CASE s
    WHEN 0 THEN mon_dd || to_char(x, ' YYYY ') || h12 || to_char(x, ':MIAM')
    WHEN 100 THEN mon_dd || to_char(x, ' YYYY ') || h12 || to_char(x, ':MIAM')
    WHEN 1 THEN to_char(x, 'MM/DD/YY') WHEN 101 THEN to_char(x, 'MM/DD/YYYY')
    WHEN 2 THEN to_char(x, 'YY.MM.DD') WHEN 102 THEN to_char(x, 'YYYY.MM.DD')
    WHEN 3 THEN to_char(x, 'DD/MM/YY') WHEN 103 THEN to_char(x, 'DD/MM/YYYY')
    WHEN 4 THEN to_char(x, 'DD.MM.YY') WHEN 104 THEN to_char(x, 'DD.MM.YYYY')
    WHEN 5 THEN to_char(x, 'DD-MM-YY') WHEN 105 THEN to_char(x, 'DD-MM-YYYY')
    WHEN 6 THEN to_char(x, 'DD Mon YY') WHEN 106 THEN to_char(x, 'DD Mon YYYY')
    WHEN 7 THEN to_char(x, 'Mon DD, YY') WHEN 107 THEN to_char(x, 'Mon DD, YYYY')
    WHEN 8 THEN to_char(x, 'HH24:MI:SS') WHEN 108 THEN to_char(x, 'HH24:MI:SS') WHEN 24 THEN to_char(x, 'HH24:MI:SS')
    WHEN 9 THEN mon_dd || to_char(x, ' YYYY ') || h12 || to_char(x, ':MI:SS:MSAM')
    WHEN 109 THEN mon_dd || to_char(x, ' YYYY ') || h12 || to_char(x, ':MI:SS:MSAM')
    WHEN 10 THEN to_char(x, 'MM-DD-YY') WHEN 110 THEN to_char(x, 'MM-DD-YYYY')
    WHEN 11 THEN to_char(x, 'YY/MM/DD') WHEN 111 THEN to_char(x, 'YYYY/MM/DD')
    WHEN 12 THEN to_char(x, 'YYMMDD') WHEN 112 THEN to_char(x, 'YYYYMMDD')
    WHEN 13 THEN to_char(x, 'DD Mon YYYY HH24:MI:SS:MS') WHEN 113 THEN to_char(x, 'DD Mon YYYY HH24:MI:SS:MS')
    WHEN 14 THEN to_char(x, 'HH24:MI:SS:MS') WHEN 114 THEN to_char(x, 'HH24:MI:SS:MS')
    WHEN 20 THEN to_char(x, 'YYYY-MM-DD HH24:MI:SS') WHEN 120 THEN to_char(x, 'YYYY-MM-DD HH24:MI:SS')
    WHEN 21 THEN to_char(x, 'YYYY-MM-DD HH24:MI:SS.MS') WHEN 121 THEN to_char(x, 'YYYY-MM-DD HH24:MI:SS.MS')
    WHEN 25 THEN to_char(x, 'YYYY-MM-DD HH24:MI:SS.MS')
    WHEN 22 THEN to_char(x, 'MM/DD/YY ') || h12 || to_char(x, ':MI:SS AM')
    WHEN 23 THEN to_char(x, 'YYYY-MM-DD')
    WHEN 126 THEN to_char(x, 'YYYY-MM-DD"T"HH24:MI:SS') || CASE WHEN ms = '000' THEN '' ELSE '.' || ms END
    WHEN 127 THEN to_char(x, 'YYYY-MM-DD"T"HH24:MI:SS') || CASE WHEN ms = '000' THEN '' ELSE '.' || ms END
    ELSE vel_unsupported('CONVERT 样式 ' || s)::text END;
END $$;
CREATE OR REPLACE FUNCTION vel_style(x date, s integer) RETURNS text LANGUAGE sql STABLE AS
$$ SELECT vel_style(x::timestamp, s) $$;
-- A text stays as it is; numbers take the plain form.
CREATE OR REPLACE FUNCTION vel_style(x text, s integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION vel_style(x double precision, s integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT x::text $$;
CREATE OR REPLACE FUNCTION vel_style(x numeric, s integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT x::text $$;

-- CONVERT(date type, text, style): the text read in the order the style
-- gives; two-digit years 00-49 are 20xx and 50-99 are 19xx.
CREATE OR REPLACE FUNCTION vel_todate(x text, s integer) RETURNS timestamp LANGUAGE plpgsql STABLE AS
$$ DECLARE
  v text := btrim(x);
  p text[];
  tm text[];
  y integer; mo integer; d integer; hh integer := 0; mi integer := 0; sec integer := 0; msec integer := 0;
  order_ text;
  rest text;
  months constant text[] := ARRAY['jan','feb','mar','apr','may','jun','jul','aug','sep','oct','nov','dec'];
BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  IF s IS NULL OR s NOT IN (0,100,1,101,2,102,3,103,4,104,5,105,6,106,7,107,8,108,24,9,109,10,110,11,111,12,112,
                            13,113,14,114,20,120,21,121,25,22,23,126,127) THEN
    PERFORM vel_unsupported('CONVERT 样式 ' || s);
  END IF;
  order_ := CASE WHEN s IN (1,101,10,110,22) THEN 'mdy' WHEN s IN (3,103,4,104,5,105) THEN 'dmy'
                 WHEN s IN (6,106,13,113) THEN 'dMy' WHEN s IN (0,100,7,107,9,109) THEN 'Mdy'
                 WHEN s IN (8,108,24,14,114) THEN 't' WHEN s IN (12,112) THEN 'compact' ELSE 'ymd' END;
  IF order_ = 't' THEN
    y := 1900; mo := 1; d := 1; rest := v;
  ELSIF order_ = 'compact' THEN
    p := regexp_match(v, '^(\d{2}|\d{4})(\d{2})(\d{2})(.*)$');
    IF p IS NULL THEN RAISE EXCEPTION '从字符串转换日期和/或时间时，转换失败：%', x; END IF;
    y := p[1]::integer; mo := p[2]::integer; d := p[3]::integer; rest := p[4];
    IF length(p[1]) = 2 THEN y := y + CASE WHEN y < 50 THEN 2000 ELSE 1900 END; END IF;
  ELSIF order_ IN ('dMy', 'Mdy') THEN
    IF order_ = 'dMy' THEN
      p := regexp_match(v, '^(\d{1,2})\s+([A-Za-z]{3})[A-Za-z]*\s+(\d{2,4})(.*)$');
      IF p IS NOT NULL THEN d := p[1]::integer; mo := array_position(months, lower(p[2])); END IF;
    ELSE
      p := regexp_match(v, '^([A-Za-z]{3})[A-Za-z]*\s+(\d{1,2}),?\s+(\d{2,4})(.*)$');
      IF p IS NOT NULL THEN mo := array_position(months, lower(p[1])); d := p[2]::integer; END IF;
    END IF;
    IF p IS NULL OR mo IS NULL THEN RAISE EXCEPTION '从字符串转换日期和/或时间时，转换失败：%', x; END IF;
    y := p[3]::integer; rest := p[4];
    IF length(p[3]) <= 2 THEN y := y + CASE WHEN y < 50 THEN 2000 ELSE 1900 END; END IF;
  ELSE
    p := regexp_match(v, '^(\d{1,4})[-/.](\d{1,2})[-/.](\d{1,4})(.*)$');
    IF p IS NULL THEN RAISE EXCEPTION '从字符串转换日期和/或时间时，转换失败：%', x; END IF;
    IF order_ = 'mdy' THEN mo := p[1]::integer; d := p[2]::integer; y := p[3]::integer;
    ELSIF order_ = 'dmy' THEN d := p[1]::integer; mo := p[2]::integer; y := p[3]::integer;
    ELSE y := p[1]::integer; mo := p[2]::integer; d := p[3]::integer; END IF;
    IF (order_ = 'ymd' AND length(p[1]) <= 2) OR (order_ <> 'ymd' AND length(p[3]) <= 2) THEN
      y := y + CASE WHEN y < 50 THEN 2000 ELSE 1900 END;
    END IF;
    rest := p[4];
  END IF;
  rest := btrim(replace(rest, 'T', ' '));
  IF rest <> '' THEN
    tm := regexp_match(rest, '^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.:](\d{1,3})\d*)?)?\s*([AaPp][Mm])?$');
    IF tm IS NULL THEN RAISE EXCEPTION '从字符串转换日期和/或时间时，转换失败：%', x; END IF;
    hh := tm[1]::integer; mi := tm[2]::integer; sec := coalesce(tm[3]::integer, 0);
    msec := coalesce(rpad(tm[4], 3, '0')::integer, 0);
    IF tm[5] IS NOT NULL THEN
      IF hh > 12 THEN RAISE EXCEPTION '从字符串转换日期和/或时间时，转换失败：%', x; END IF;
      hh := hh % 12 + CASE WHEN upper(tm[5]) = 'PM' THEN 12 ELSE 0 END;
    END IF;
  END IF;
  BEGIN
    RETURN make_timestamp(y, mo, d, hh, mi, sec + msec / 1000.0);
  EXCEPTION WHEN OTHERS THEN
    RAISE EXCEPTION '从字符串转换日期和/或时间时，转换失败：%', x;
  END;
END $$;
CREATE OR REPLACE FUNCTION vel_todate(x timestamp, s integer) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION vel_todate(x numeric, s integer) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$ SELECT vel_ts(x) $$;

CREATE OR REPLACE FUNCTION getdate() RETURNS timestamp LANGUAGE sql STABLE AS $$ SELECT localtimestamp(3) $$;
CREATE OR REPLACE FUNCTION getutcdate() RETURNS timestamp LANGUAGE sql STABLE AS $$ SELECT (now() AT TIME ZONE 'utc')::timestamp(3) $$;
CREATE OR REPLACE FUNCTION sysdatetime() RETURNS timestamp LANGUAGE sql STABLE AS $$ SELECT localtimestamp $$;
CREATE OR REPLACE FUNCTION len(x text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT char_length(rtrim(x)) $$;
CREATE OR REPLACE FUNCTION len(x numeric) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT char_length(x::text) $$;
-- Texts compare ignoring capitals, as under SQL Server's default collation.
CREATE OR REPLACE FUNCTION charindex(a text, b text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT strpos(lower(b), lower(a)) $$;
CREATE OR REPLACE FUNCTION charindex(a text, b text, start bigint) RETURNS integer LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL
  WHEN coalesce(start, 1) <= 1 THEN strpos(lower(b), lower(a))
  WHEN strpos(lower(substr(b, start::integer)), lower(a)) = 0 THEN 0
  ELSE strpos(lower(substr(b, start::integer)), lower(a)) + start::integer - 1 END $$;
CREATE OR REPLACE FUNCTION vel_replace(s text, f text, r text) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN f = '' THEN s ELSE
  regexp_replace(s, regexp_replace(f, '([.^$*+?()\[\]{}|\\])', '\\\1', 'g'), replace(r, '\', '\\'), 'gi') END $$;
CREATE OR REPLACE FUNCTION replicate(x text, n integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT repeat(x, n) $$;
CREATE OR REPLACE FUNCTION space(n integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT repeat(' ', n) $$;
CREATE OR REPLACE FUNCTION stuff(s text, start integer, n integer, r text) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN start < 1 OR start > char_length(s) OR n < 0 THEN NULL
  ELSE overlay(s PLACING coalesce(r, '') FROM start FOR n) END $$;
CREATE OR REPLACE FUNCTION str(x double precision, n integer DEFAULT 10, d integer DEFAULT 0) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN char_length(round(x::numeric, least(greatest(d, 0), 16))::text) > n THEN repeat('*', n)
  ELSE lpad(round(x::numeric, least(greatest(d, 0), 16))::text, n) END $$;
CREATE OR REPLACE FUNCTION newid() RETURNS uuid LANGUAGE sql VOLATILE AS $$ SELECT gen_random_uuid() $$;
CREATE OR REPLACE FUNCTION isnumeric(x text) RETURNS integer LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN x ~ '^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$' THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION isnumeric(x numeric) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 1 $$;
CREATE OR REPLACE FUNCTION isdate(x text) RETURNS integer LANGUAGE plpgsql STABLE AS
$$ BEGIN PERFORM vel_ts(x); RETURN CASE WHEN x IS NULL OR btrim(x) = '' THEN 0 ELSE 1 END;
EXCEPTION WHEN OTHERS THEN RETURN 0; END $$;
CREATE OR REPLACE FUNCTION square(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT x * x $$;

-- CAST(x AS INT): SQL Server cuts the fraction, PostgreSQL would round.
CREATE OR REPLACE FUNCTION vel_trunc(x numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(x) $$;
CREATE OR REPLACE FUNCTION vel_trunc(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(x) $$;
CREATE OR REPLACE FUNCTION vel_trunc(x text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION vel_trunc(x boolean) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT x::integer $$;

-- TRY_CAST and TRY_CONVERT: Null where CAST would fail.
CREATE OR REPLACE FUNCTION vel_try_int(x text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN x ~ '^\s*[-+]?\d{1,18}\s*$' THEN btrim(x)::bigint END $$;
CREATE OR REPLACE FUNCTION vel_try_int(x numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(x) $$;
CREATE OR REPLACE FUNCTION vel_try_int(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(x) $$;
CREATE OR REPLACE FUNCTION vel_try_num(x text) RETURNS numeric LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN x ~ '^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$' THEN btrim(x)::numeric END $$;
CREATE OR REPLACE FUNCTION vel_try_num(x numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION vel_try_num(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION vel_try_date(x text, s integer) RETURNS timestamp LANGUAGE plpgsql STABLE AS
$$ BEGIN RETURN CASE WHEN s IS NULL THEN vel_ts(x) ELSE vel_todate(x, s) END;
EXCEPTION WHEN OTHERS THEN RETURN NULL; END $$;
CREATE OR REPLACE FUNCTION vel_try_date(x timestamp, s integer) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION quotename(x text) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT '[' || replace(x, ']', ']]') || ']' $$;

-- LOG(x) is the natural logarithm in T-SQL and LOG(x, base) takes the base second.
CREATE OR REPLACE FUNCTION vel_log(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT ln(x) $$;
CREATE OR REPLACE FUNCTION vel_log(x double precision, b double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS
$$ SELECT ln(x) / ln(b) $$;
-- ROUND(x, n) of a float, and ROUND(x, n, f): f other than 0 cuts instead.
CREATE OR REPLACE FUNCTION round(x double precision, n integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS
$$ SELECT round(x::numeric, n)::double precision $$;
CREATE OR REPLACE FUNCTION round(x numeric, n integer, f integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN coalesce(f, 0) = 0 THEN round(x, n) ELSE trunc(x, n) END $$;
CREATE OR REPLACE FUNCTION round(x double precision, n integer, f integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS
$$ SELECT round(x::numeric, n, f)::double precision $$;

-- T-SQL writes + between texts.
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace
                 WHERE o.oprname = '+' AND o.oprleft = 'text'::regtype AND o.oprright = 'text'::regtype
                   AND n.nspname = current_schema()) THEN
    CREATE OPERATOR + (LEFTARG = text, RIGHTARG = text, FUNCTION = textcat);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION velmor_compat_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 2 $$;
)SQL";
