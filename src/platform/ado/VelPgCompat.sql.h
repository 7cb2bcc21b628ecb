#pragma once
// The T-SQL functions and the text `+` operator created in the suite's
// schema of a PostgreSQL database (see VelPgConnection). Raise the version
// when this text changes: every connection compares it on open.
static const int VelPgCompatVersion = 1;

static const char* const VelPgCompatSql = R"SQL(
CREATE EXTENSION IF NOT EXISTS citext;

CREATE OR REPLACE FUNCTION vel_ts(d text) RETURNS timestamp LANGUAGE sql STABLE AS
$$ SELECT CASE WHEN d IS NULL OR btrim(d) = '' THEN NULL ELSE replace(d, '/', '-')::timestamp END $$;

CREATE OR REPLACE FUNCTION vel_bad_part(p text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS
$$ BEGIN RAISE EXCEPTION 'invalid date part: %', p; END $$;

CREATE OR REPLACE FUNCTION vel_part(p text) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE lower(p)
    WHEN 'yyyy' THEN 'y' WHEN 'yy' THEN 'y' WHEN 'year' THEN 'y'
    WHEN 'q' THEN 'q' WHEN 'qq' THEN 'q' WHEN 'quarter' THEN 'q'
    WHEN 'm' THEN 'm' WHEN 'mm' THEN 'm' WHEN 'month' THEN 'm'
    WHEN 'dy' THEN 'dy' WHEN 'y' THEN 'dy' WHEN 'dayofyear' THEN 'dy'
    WHEN 'd' THEN 'd' WHEN 'dd' THEN 'd' WHEN 'day' THEN 'd'
    WHEN 'dw' THEN 'dw' WHEN 'w' THEN 'dw' WHEN 'weekday' THEN 'dw'
    WHEN 'wk' THEN 'wk' WHEN 'ww' THEN 'wk' WHEN 'week' THEN 'wk'
    WHEN 'hh' THEN 'h' WHEN 'h' THEN 'h' WHEN 'hour' THEN 'h'
    WHEN 'mi' THEN 'n' WHEN 'n' THEN 'n' WHEN 'minute' THEN 'n'
    WHEN 'ss' THEN 's' WHEN 's' THEN 's' WHEN 'second' THEN 's'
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
    WHEN 'h' THEN extract(hour FROM d)::integer
    WHEN 'n' THEN extract(minute FROM d)::integer
    WHEN 's' THEN floor(extract(second FROM d))::integer
    ELSE vel_bad_part(p) END $$;
CREATE OR REPLACE FUNCTION datepart(p text, d text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datepart(p, vel_ts(d)) $$;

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
    ELSE d + vel_bad_part(p) * interval '1 day' END $$;
CREATE OR REPLACE FUNCTION dateadd(p text, n numeric, d text) RETURNS timestamp LANGUAGE sql STABLE AS
$$ SELECT dateadd(p, n, vel_ts(d)) $$;

CREATE OR REPLACE FUNCTION datediff(p text, a timestamp, b timestamp) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT CASE vel_part(p)
    WHEN 'y' THEN (extract(year FROM b) - extract(year FROM a))::integer
    WHEN 'q' THEN ((extract(year FROM b) * 4 + extract(quarter FROM b)) - (extract(year FROM a) * 4 + extract(quarter FROM a)))::integer
    WHEN 'm' THEN ((extract(year FROM b) * 12 + extract(month FROM b)) - (extract(year FROM a) * 12 + extract(month FROM a)))::integer
    WHEN 'dy' THEN (b::date - a::date)
    WHEN 'd' THEN (b::date - a::date)
    WHEN 'dw' THEN (b::date - a::date)
    WHEN 'wk' THEN ((b::date - extract(dow FROM b)::integer) - (a::date - extract(dow FROM a)::integer)) / 7
    WHEN 'h' THEN (extract(epoch FROM date_trunc('hour', b) - date_trunc('hour', a)) / 3600)::integer
    WHEN 'n' THEN (extract(epoch FROM date_trunc('minute', b) - date_trunc('minute', a)) / 60)::integer
    WHEN 's' THEN extract(epoch FROM date_trunc('second', b) - date_trunc('second', a))::integer
    ELSE vel_bad_part(p) END $$;
CREATE OR REPLACE FUNCTION datediff(p text, a text, b text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff(p, vel_ts(a), vel_ts(b)) $$;
CREATE OR REPLACE FUNCTION datediff(p text, a timestamp, b text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff(p, a, vel_ts(b)) $$;
CREATE OR REPLACE FUNCTION datediff(p text, a text, b timestamp) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT datediff(p, vel_ts(a), b) $$;

CREATE OR REPLACE FUNCTION year(d timestamp) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT extract(year FROM d)::integer $$;
CREATE OR REPLACE FUNCTION year(d text) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT year(vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION month(d timestamp) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT extract(month FROM d)::integer $$;
CREATE OR REPLACE FUNCTION month(d text) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT month(vel_ts(d)) $$;
CREATE OR REPLACE FUNCTION day(d timestamp) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT extract(day FROM d)::integer $$;
CREATE OR REPLACE FUNCTION day(d text) RETURNS integer LANGUAGE sql STABLE AS $$ SELECT day(vel_ts(d)) $$;

-- CONVERT(type, x, style): the style applies to dates and times only.
CREATE OR REPLACE FUNCTION vel_style(x timestamp, s integer) RETURNS text LANGUAGE sql STABLE AS
$$ SELECT to_char(x, CASE s
    WHEN 23 THEN 'YYYY-MM-DD' WHEN 102 THEN 'YYYY.MM.DD' WHEN 111 THEN 'YYYY/MM/DD'
    WHEN 112 THEN 'YYYYMMDD' WHEN 8 THEN 'HH24:MI:SS' WHEN 108 THEN 'HH24:MI:SS'
    WHEN 101 THEN 'MM/DD/YYYY' WHEN 103 THEN 'DD/MM/YYYY'
    WHEN 21 THEN 'YYYY-MM-DD HH24:MI:SS.MS' WHEN 121 THEN 'YYYY-MM-DD HH24:MI:SS.MS'
    ELSE 'YYYY-MM-DD HH24:MI:SS' END) $$;
CREATE OR REPLACE FUNCTION vel_style(x text, s integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION vel_style(x double precision, s integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT x::text $$;
CREATE OR REPLACE FUNCTION vel_style(x numeric, s integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT x::text $$;

CREATE OR REPLACE FUNCTION getdate() RETURNS timestamp LANGUAGE sql STABLE AS $$ SELECT localtimestamp(3) $$;
CREATE OR REPLACE FUNCTION len(x text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT char_length(rtrim(x)) $$;
CREATE OR REPLACE FUNCTION charindex(a text, b text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT strpos(b, a) $$;
CREATE OR REPLACE FUNCTION replicate(x text, n integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT repeat(x, n) $$;
CREATE OR REPLACE FUNCTION space(n integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT repeat(' ', n) $$;
CREATE OR REPLACE FUNCTION newid() RETURNS uuid LANGUAGE sql VOLATILE AS $$ SELECT gen_random_uuid() $$;

-- T-SQL writes + between texts.
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace
                 WHERE o.oprname = '+' AND o.oprleft = 'text'::regtype AND o.oprright = 'text'::regtype
                   AND n.nspname = current_schema()) THEN
    CREATE OPERATOR + (LEFTARG = text, RIGHTARG = text, FUNCTION = textcat);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION velmor_compat_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 1 $$;
)SQL";
